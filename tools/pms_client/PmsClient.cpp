// pms_client: sends one request to the service as a PMS does (UTF-8 text and one 0x00 byte),
// prints the reply (the bytes before its 0x00) and exits 0; exits 1 when the connection closes
// without a reply, 2 on bad arguments or when the service cannot be reached.
//
//   pms_client [--host HOST] [--port PORT] [REQUEST]
//
// Without REQUEST the request is read from standard input.
#include <boost/asio.hpp>

#include <cstdlib>
#include <iostream>
#include <iterator>
#include <string>

namespace {

struct TArguments {
  std::string Host = "127.0.0.1";
  std::string Port = "8885";
  std::string Request;
  bool RequestGiven = false;
};

void PrintUsage() {
  std::cerr << "usage: pms_client [--host HOST] [--port PORT] [REQUEST]\n"
               "Sends REQUEST (or standard input) to the service and prints its reply.\n";
}

bool ParseArguments(int argc, char** argv, TArguments& arguments) {
  for (int i = 1; i < argc; ++i) {
    const std::string word = argv[i];
    if ((word == "--host" || word == "--port") && i + 1 < argc) {
      (word == "--host" ? arguments.Host : arguments.Port) = argv[++i];
    } else if (word == "--help" || word == "-h" || word.starts_with("--") || arguments.RequestGiven) {
      return false;
    } else {
      arguments.Request = word;
      arguments.RequestGiven = true;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  TArguments arguments;
  if (!ParseArguments(argc, argv, arguments)) {
    PrintUsage();
    return 2;
  }
  if (!arguments.RequestGiven)
    arguments.Request.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());

  boost::asio::io_context context;
  boost::asio::ip::tcp::socket socket(context);
  try {
    boost::asio::ip::tcp::resolver resolver(context);
    boost::asio::connect(socket, resolver.resolve(arguments.Host, arguments.Port));
    std::string frame = arguments.Request;
    frame.push_back('\0');
    boost::asio::write(socket, boost::asio::buffer(frame));
  } catch (const std::exception& error) {
    std::cerr << "pms_client: cannot send to " << arguments.Host << ":" << arguments.Port << ": "
              << error.what() << "\n";
    return 2;
  }

  // Read until the reply's 0x00 or until the service closes the connection.
  std::string reply;
  boost::system::error_code error;
  boost::asio::read_until(socket, boost::asio::dynamic_buffer(reply), '\0', error);
  const auto end = reply.find('\0');
  if (end == std::string::npos) {
    std::cerr << "pms_client: the connection closed without a reply\n";
    return 1;
  }
  std::cout << reply.substr(0, end) << "\n";
  return 0;
}
