/*
 * Reads small XML texts with TXmlDocument and compares what it gives back, part by part. The
 * constructor refuses bad text with EXmlError; otherwise content is reached from Root, by position
 * for children and by name for attributes. Positions, resolved texts and raw texts with their
 * offsets all describe the same list of child nodes, so a change in what counts as a child shifts
 * them together. Later tests bound the nesting depth and tie the offsets to the text as given.
 */
#include "platform/XmlReader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/CodePage.h"

namespace {

std::vector<std::string> ChildTexts(const TXmlElement& element) {
  std::vector<std::string> texts;
  for (std::size_t i = 0; i < element.ChildCount(); ++i) texts.push_back(element.ChildText(i));
  return texts;
}

using TTexts = std::vector<std::string>;

// ---- children by position ----

struct TPositionCase {
  const char* Name;
  std::string Xml;
  TTexts Children;
};

// A child is any node with a position, not just an element: in the comment case b sits at index 2,
// behind a and the comment. Text before the first child belongs to the element itself and takes no
// index, and text of blanks or control characters alone makes no node. A processing instruction
// gives its data without its target.
const TPositionCase PositionCases[] = {
    {"ElementsOnly", "<r><a>0</a><b>1</b><c>2</c></r>", {"0", "1", "2"}},
    {"BlankTextBetweenElementsIsNoNode", "<r>\r\n  <a>0</a>\n\t<b>1</b>\r\n</r>", {"0", "1"}},
    {"CommentTakesAPosition", "<r><a>0</a><!-- note --><b>1</b></r>", {"0", " note ", "1"}},
    {"CdataTakesAPositionAsWritten", "<r><a>0</a><![CDATA[x &amp; <y>]]><b>1</b></r>", {"0", "x &amp; <y>", "1"}},
    {"ProcessingInstructionTakesAPosition", "<r><a>0</a><?pi data?><b>1</b></r>", {"0", "data", "1"}},
    {"TextBetweenElementsTakesAPosition", "<r><a>0</a> text <b>1</b></r>", {"0", " text ", "1"}},
    {"LeadingTextIsTheElementsOwnText", "<r>lead<a>0</a><b>1</b></r>", {"0", "1"}},
    {"ControlCharactersCountAsBlank", "<r><a>0</a>\x01\x1f <b>1</b></r>", {"0", "1"}},
    {"ChildNamesAreNotExamined", "<r><x>0</x><x>1</x><Y/></r>", {"0", "1", ""}},
    {"NoChildren", "<r/>", {}},
    {"TextOnly", "<r>just text</r>", {}},
};

class XmlPositions : public testing::TestWithParam<TPositionCase> {};

TEST_P(XmlPositions, ChildrenInOrder) {
  const TXmlDocument document(GetParam().Xml);
  EXPECT_EQ(ChildTexts(document.Root()), GetParam().Children);
}

INSTANTIATE_TEST_SUITE_P(Reader, XmlPositions, testing::ValuesIn(PositionCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// The comment counts, so the valid positions are 0 and 1, and 2 is the first beyond the end. Both
// readers must throw there.
TEST(XmlReader, MissingPositionThrows) {
  const TXmlDocument document("<r><a>0</a><!--c--></r>");
  ASSERT_EQ(document.Root().ChildCount(), 2u);
  EXPECT_THROW(document.Root().ChildText(2), EXmlError);
  EXPECT_THROW(document.Root().ChildRawText(2), EXmlError);
}

// ---- texts of elements ----

struct TTextCase {
  const char* Name;
  std::string Child;  // the one child of <r>
  std::string Text;
};

// An element's text is what stands before its first child node; whatever follows a child of any
// kind is left out, so lead, inner, tail gives lead. Carriage returns stay, although the XML
// standard has parsers turn a CR LF pair into LF.
const TTextCase TextCases[] = {
    {"KeepsBlanksAsWritten", "<a>  two words \t</a>", "  two words \t"},
    {"KeepsLineEndsAsWritten", "<a>x\r\ny</a>", "x\r\ny"},
    {"OnlyBlanks", "<a>   </a>", "   "},
    {"EmptyElement", "<a></a>", ""},
    {"SelfClosedElement", "<a/>", ""},
    {"ElementChildGivesEmptyText", "<a><b>inner</b></a>", ""},
    {"CommentChildGivesEmptyText", "<a><!--c-->after</a>", ""},
    {"CdataChildGivesEmptyText", "<a><![CDATA[c]]></a>", ""},
    {"LeadingTextBeforeAnElementChild", "<a>lead<b>inner</b>tail</a>", "lead"},
    {"LeadingTextBeforeAComment", "<a> lead <!--c--></a>", " lead "},
};

class XmlTexts : public testing::TestWithParam<TTextCase> {};

TEST_P(XmlTexts, TextOfChildElement) {
  const TXmlDocument document("<r>" + GetParam().Child + "</r>");
  ASSERT_EQ(document.Root().ChildCount(), 1u);
  EXPECT_EQ(document.Root().ChildText(0), GetParam().Text);
}

INSTANTIATE_TEST_SUITE_P(Reader, XmlTexts, testing::ValuesIn(TextCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(XmlReader, ElementWithChildrenHasItsLeadingTextAndItsChildren) {
  const TXmlDocument document("<r>lead<b>inner</b>tail</r>");
  EXPECT_EQ(document.Root().Text(), "lead");
  EXPECT_EQ(ChildTexts(document.Root()), (TTexts{"inner", "tail"}));
}

// ---- entity references ----

struct TEntityCase {
  const char* Name;
  std::string Raw;
  std::string Resolved;
};

// Numbers from 1 to 254 become one byte, leading zeros allowed: 066 is 66, the letter B, and
// hexadecimal 6a is 106, the letter j. From 255 up they stay as written, however many digits they
// have. There is one pass only: an ampersand that a reference gives does not start another
// reference. The literal in SmallestByte is split before b because b is a hexadecimal digit and
// would join the escape \x01.
const TEntityCase EntityCases[] = {
    {"FiveNamed", "&amp;&lt;&gt;&apos;&quot;", "&<>'\""},
    {"Decimal", "&#65;&#066;", "AB"},
    {"Hexadecimal", "&#x41;&#x6a;&#x6A;", "Ajj"},
    {"SmallestByte", "a&#1;&#x1;b", "a\x01\x01" "b"},
    {"LargestByte", "&#254;&#xfe;", "\xfe\xfe"},
    {"BeyondTheLargestByteStays", "&#255;&#xff;&#20320;", "&#255;&#xff;&#20320;"},
    {"ManyDigitsStay", "&#00000000000000000000065;&#99999999999999999999;", "A&#99999999999999999999;"},
    {"UpperCaseXStays", "&#X41;", "&#X41;"},
    {"OtherNamesStay", "&nbsp;&AMP;&copy;", "&nbsp;&AMP;&copy;"},
    {"MalformedStay", "& &amp &#; &#x; &#1a; &", "& &amp &#; &#x; &#1a; &"},
    {"ResolvedOnce", "&amp;lt;", "&lt;"},
    {"CodePageTextUntouched", "\xd5\xc5&amp;\xc8\xfd", "\xd5\xc5&\xc8\xfd"},
};

class XmlEntities : public testing::TestWithParam<TEntityCase> {};

// Raw goes in twice, as the text of an element and as bare text with a blank on each side, so
// positions 0 and 1 cover both kinds of child. A Raw with a left angle bracket would open markup
// here, and one with a double quote would end the value in the attribute test.
TEST_P(XmlEntities, ChildTextResolvesAndRawTextKeeps) {
  const TXmlDocument document("<r><a>" + GetParam().Raw + "</a> " + GetParam().Raw + " </r>");
  ASSERT_EQ(document.Root().ChildCount(), 2u);
  EXPECT_EQ(document.Root().ChildText(0), GetParam().Resolved);
  EXPECT_EQ(document.Root().ChildRawText(0), GetParam().Raw);
  EXPECT_EQ(document.Root().ChildText(1), " " + GetParam().Resolved + " ");
  EXPECT_EQ(document.Root().ChildRawText(1), " " + GetParam().Raw + " ");
}

TEST_P(XmlEntities, AttributeResolves) {
  const TXmlDocument document("<r type=\"" + GetParam().Raw + "\"/>");
  EXPECT_EQ(document.Root().Attribute("type"), GetParam().Resolved);
}

INSTANTIATE_TEST_SUITE_P(Reader, XmlEntities, testing::ValuesIn(EntityCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// ---- attributes ----

struct TAttributeCase {
  const char* Name;
  std::string Xml;
  std::string Type;
};

// Names are compared without regard to case but over their full length, so types is no match for
// type. Values come back unchanged, and of two matching attributes the first in the text wins.
const TAttributeCase AttributeCases[] = {
    {"SameCase", "<r type=\"IssueCard\"/>", "IssueCard"},
    {"NameInUpperCase", "<r TYPE=\"IssueCard\"/>", "IssueCard"},
    {"NameInMixedCase", "<r tYpE='ReadCard'/>", "ReadCard"},
    {"ValueKeepsItsCaseAndBlanks", "<r type=\" issuecard\t\"/>", " issuecard\t"},
    {"Missing", "<r kind=\"IssueCard\"/>", ""},
    {"FirstOfTwo", "<r Type=\"a\" type=\"b\"/>", "a"},
    {"OtherNameStartingTheSame", "<r types=\"a\" type=\"b\"/>", "b"},
};

class XmlAttributes : public testing::TestWithParam<TAttributeCase> {};

TEST_P(XmlAttributes, TypeAttribute) {
  const TXmlDocument document(GetParam().Xml);
  EXPECT_EQ(document.Root().Attribute("type"), GetParam().Type);
}

INSTANTIATE_TEST_SUITE_P(Reader, XmlAttributes, testing::ValuesIn(AttributeCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// ---- the document ----

TEST(XmlReader, RootIsTheFirstTopLevelElement) {
  // The declaration and the comment are stepped over. The second top-level element is accepted,
  // though the XML standard allows only one, and its text 2 does not show up under Root.
  const TXmlDocument document("<?xml version=\"1.0\"?><!-- c --><first><a>1</a></first><second><b>2</b></second>");
  EXPECT_EQ(ChildTexts(document.Root()), TTexts{"1"});
}

TEST(XmlReader, DeclaredEncodingIsNotApplied) {
  const std::string name = Utf8ToAnsi(u8"张三");
  for (const char* declaration : {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>",
                                  "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>",
                                  "<?xml version=\"1.0\" encoding=\"UTF-16\"?>"}) {
    // The name is in the code page's bytes, whatever the declaration says, and has to come back as
    // the same bytes from both the text and the attribute.
    const TXmlDocument document(std::string(declaration) + "<r n=\"" + name + "\"><a>" + name + "</a></r>");
    EXPECT_EQ(document.Root().ChildText(0), name) << declaration;
    EXPECT_EQ(document.Root().Attribute("n"), name) << declaration;
  }
}

struct TMalformedCase {
  const char* Name;
  std::string Xml;
};

const TMalformedCase MalformedCases[] = {
    {"Empty", ""},
    {"BlanksOnly", "  \r\n"},
    {"NoElement", "<?xml version=\"1.0\"?><!-- only a comment -->"},
    {"PlainText", "IssueCard"},
    {"MissingCloseTag", "<r><a>1</a>"},
    {"WrongCloseTag", "<r><a>1</b></r>"},
    {"UnquotedAttribute", "<r type=IssueCard></r>"},
    {"BrokenComment", "<r><!-- c </r>"},
    {"UnclosedCdata", "<r><![CDATA[x</r>"},
    // XML has no character 0, and a 0 byte in a value would end a reply early: a reference to 0
    // anywhere references are resolved makes the whole document one that cannot be read.
    {"ZeroReferenceDecimal", "<r><a>8&#0;</a></r>"},
    {"ZeroReferenceHexadecimal", "<r><a>&#x0;</a></r>"},
    {"ZeroReferenceLeadingZeros", "<r><a>&#000;</a></r>"},
    {"ZeroReferenceHexadecimalLeadingZeros", "<r><a>&#x00;</a></r>"},
    {"ZeroReferenceInAnAttribute", "<r type=\"Read&#0;Card\"><a>1</a></r>"},
    {"ZeroReferenceInTheRootText", "<r>&#0;<a>1</a></r>"},
    {"ZeroReferenceBetweenChildren", "<r><a>1</a> x&#0; <b>2</b></r>"},
    {"ZeroReferenceInANestedElement", "<r><a><b>&#0;</b></a></r>"},
    {"ZeroReferenceInAnUnreadAttribute", "<r><a n=\"&#0;\">1</a></r>"},
    // Text outside every element makes no well-formed document.
    {"TextBeforeTheRoot", "IssueCard<r type=\"IssueCard\"/>"},
    {"TextAfterTheRoot", "<r type=\"IssueCard\"/>tail"},
    {"ElementNameStartingWithADigit", "<r><1a>1</1a></r>"},
    {"ElementNameWithAnOddByte", "<r><a$b>1</a$b></r>"},
    {"AttributeNameWithAnOddByte", "<r ty%pe=\"IssueCard\"/>"},
    {"DoctypeInsideAnElement", "<r><!DOCTYPE x [ </r> ]></r>"},
};

class XmlMalformed : public testing::TestWithParam<TMalformedCase> {};

// The throw has to come from the constructor: no later call is made here, so a fault that only
// showed on reading would fail the test.
TEST_P(XmlMalformed, IsRefused) { EXPECT_THROW(TXmlDocument document(GetParam().Xml), EXmlError); }

INSTANTIATE_TEST_SUITE_P(Reader, XmlMalformed, testing::ValuesIn(MalformedCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(XmlZeroReference, IsNoReferenceWhereNoneAreResolved) {
  const TXmlDocument document("<r><![CDATA[&#0;]]><!--&#0;--><?pi &#0;?></r>");
  ASSERT_EQ(document.Root().ChildCount(), 3u);
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(document.Root().ChildText(i), "&#0;");
}

// Depth 2 with x gives two opening a tags, x and two closing tags; depth 0 gives inner alone. Used
// by itself the outermost a is the root; an enclosing r adds one level.
std::string Nested(std::size_t depth, std::string_view inner) {
  std::string xml;
  for (std::size_t i = 0; i < depth; ++i) xml += "<a>";
  xml += inner;
  for (std::size_t i = 0; i < depth; ++i) xml += "</a>";
  return xml;
}

// This depth is still allowed, so the refusal must come from the reference. Nothing asks for the
// text at the bottom: the whole tree has to be searched during construction.
TEST(XmlZeroReference, IsFoundDeepInTheTree) {
  EXPECT_THROW(TXmlDocument document(Nested(MaxXmlDepth, "&#0;")), EXmlError);
}

// ---- nesting depth: the parser descends its own stack per level, so depth is bounded first ----

TEST(XmlDepth, DeepestAllowedNestingIsRead) {
  const TXmlDocument document(Nested(MaxXmlDepth, "x"));
  EXPECT_EQ(document.Root().ChildCount(), 1u);
}

// With an outer r the real depth is MaxXmlDepth + 1, one too many. If the three closing tags
// hidden in the comment, attribute, CDATA section, instruction or doctype were counted, they would
// take 3 off and bring the count under the limit. In the last case a scan that took the bracket
// for a doctype's would skip the tags up to the closing bracket at the bottom. UnclosedTags keeps
// 3 * 5000 characters, exactly the opening tags.
TEST(XmlDepth, DeeperNestingIsRefusedWhateverHidesTheTags) {
  struct TCase {
    const char* Name;
    std::string Xml;
  } const cases[] = {
      {"Plain", Nested(MaxXmlDepth + 1, "x")},
      // A request as large as the port takes: a few thousand levels.
      {"FiveThousand", Nested(5000, "")},
      {"UnclosedTags", Nested(5000, "").substr(0, 3 * 5000)},
      // Close tags the parser never reads as such must not lower the count.
      {"CloseTagsInAComment", "<r><!--</a></a></a>-->" + Nested(MaxXmlDepth, "") + "</r>"},
      {"CloseTagsInAnAttribute", "<r v=\"</a></a></a>/>\">" + Nested(MaxXmlDepth, "") + "</r>"},
      {"CloseTagsInCdata", "<r><![CDATA[</a></a></a>]]>" + Nested(MaxXmlDepth, "") + "</r>"},
      {"CloseTagsInAProcessingInstruction", "<r><?pi </a></a></a>?>" + Nested(MaxXmlDepth, "") + "</r>"},
      {"CloseTagsInADoctype", "<!DOCTYPE x [ </a></a></a> ]><r>" + Nested(MaxXmlDepth, "") + "</r>"},
      // Only a document type declaration spans brackets; any other declaration ends at its '>'.
      {"BracketInAnotherDeclaration", "<r><!x [ >" + Nested(MaxXmlDepth, "]") + "</r>"},
  };
  for (const TCase& c : cases) {
    try {
      TXmlDocument document(c.Xml);
      ADD_FAILURE() << c.Name << ": read";
    } catch (const EXmlError& error) {
      // Some of these texts are malformed in other ways too, so the message must show that depth
      // was the reason.
      EXPECT_NE(std::string(error.what()).find("nested deeper"), std::string::npos) << c.Name << ": " << error.what();
    }
  }
}

TEST(XmlDepth, SiblingsDoNotAddUp) {
  std::string xml = "<r>";
  // Each round adds four children, the element, the comment, the instruction and the CDATA
  // section, so 2000 rounds give 8000, while the nesting goes no deeper than r, a, b. The names c,
  // d and e stand in text that only looks like tags: counted as open, they would add 3 levels a
  // round, 6000 in all, and go past the limit.
  for (int i = 0; i < 2000; ++i) xml += "<a v=\"/>\"><b/></a><!-- <c> --><?pi <d>?><![CDATA[<e>]]>";
  xml += "</r>";
  const TXmlDocument document(xml);
  EXPECT_EQ(document.Root().ChildCount(), 8000u);
}

// ---- the byte order mark of a UTF-8 request ----

TEST(XmlReader, ByteOrderMarkBeforeTheMarkupIsPassedOver) {
  // GB18030's form of the mark, which a UTF-8 request's mark becomes in the code page, and
  // UTF-8's own. (Where code page 936 stands in for GB18030, the mark has no form and becomes "?".)
  for (const std::string& before : {std::string("\x84\x31\x95\x33"), std::string("\xEF\xBB\xBF")}) {
    // The mark stays part of the offsets: secret starts at 30 in the markup alone, so it is found
    // at 34 behind the four-byte mark and at 33 behind the three-byte one.
    const std::string xml = before + "<r type=\"ReadCard\"><a>1</a><b>secret</b></r>";
    const TXmlDocument document(xml);
    EXPECT_EQ(document.Root().Attribute("type"), "ReadCard");
    // Offsets stay those of the text as given.
    EXPECT_EQ(document.Root().ChildRawTextOffset(1), xml.find("secret"));
  }
}

TEST(XmlReader, RawTextOffsetsPointIntoTheText) {
  const std::string xml = "<r>lead<a>alpha</a> beta <!--gamma--><![CDATA[delta]]><?pi epsilon?><e/></r>";
  const TXmlDocument document(xml);
  const TXmlElement& root = document.Root();
  ASSERT_EQ(root.ChildCount(), 6u);
  // Each raw text occurs once in xml, so find gives its place: 10, 19, 29, 46 and 59. The second
  // starts at its leading blank. The word lead is the root's own text and has no position among
  // the children.
  for (std::size_t i = 0; i < 5; ++i) {
    const std::string raw = root.ChildRawText(i);
    EXPECT_EQ(root.ChildRawTextOffset(i), xml.find(raw)) << raw;
  }
  // An element without text has no place to point to, so the result has no value; a 0 would look
  // like a real offset.
  EXPECT_EQ(root.ChildRawTextOffset(5), std::nullopt);
}

TEST(XmlZeroReference, IsRefusedWhenResolvedAlone) { EXPECT_THROW(ResolveXmlEntities("a&#0;b"), EXmlError); }

}  // namespace
