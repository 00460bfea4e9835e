#include "qt/ImageListUnit.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>
#include <functional>
#include <stdexcept>

namespace {

// Every drawing is made on a 16 x 16 grid and scaled to the size asked for.
using TDrawing = std::function<void(QPainter&)>;

QPixmap Paint(int size, const TDrawing& draw) {
  QPixmap pixmap(size, size);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.scale(size / 16.0, size / 16.0);
  draw(painter);
  return pixmap;
}

void DrawGear(QPainter& p) {
  QPainterPath gear;
  const QPointF centre(8, 8);
  constexpr int teeth = 8;
  for (int i = 0; i < teeth * 2; ++i) {
    const double angle = i * M_PI / teeth;
    const double radius = (i % 2 == 0) ? 7.2 : 5.4;
    const QPointF point = centre + QPointF(radius * std::cos(angle), radius * std::sin(angle));
    if (i == 0)
      gear.moveTo(point);
    else
      gear.lineTo(point);
  }
  gear.closeSubpath();
  gear.addEllipse(centre, 2.2, 2.2);
  gear.setFillRule(Qt::OddEvenFill);
  p.setPen(QPen(QColor(60, 60, 70), 0.6));
  p.setBrush(QColor(150, 155, 170));
  p.drawPath(gear);
}

void DrawKey(QPainter& p) {
  p.setPen(QPen(QColor(120, 80, 0), 0.7));
  p.setBrush(QColor(240, 190, 40));
  QPainterPath key;
  key.addEllipse(QPointF(4.5, 8), 3.5, 3.5);
  key.addRect(QRectF(7.5, 7, 7.5, 2));
  key.addRect(QRectF(11.5, 9, 1.5, 2.5));
  key.addRect(QRectF(13.5, 9, 1.5, 1.8));
  key.setFillRule(Qt::WindingFill);
  p.drawPath(key.simplified());
  p.setBrush(Qt::white);
  p.drawEllipse(QPointF(3.5, 8), 1.1, 1.1);
}

void DrawQuestionMark(QPainter& p) {
  p.setPen(QPen(QColor(20, 60, 140), 0.6));
  p.setBrush(QColor(50, 110, 210));
  p.drawEllipse(QPointF(8, 8), 7.2, 7.2);
  QPainterPath mark;
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setBold(true);
  font.setPixelSize(11);
  mark.addText(0, 0, font, QStringLiteral("?"));
  const QRectF bounds = mark.boundingRect();
  mark.translate(8 - bounds.center().x(), 8 - bounds.center().y());
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::white);
  p.drawPath(mark);
}

void DrawDoor(QPainter& p) {
  p.setPen(QPen(QColor(80, 50, 20), 0.7));
  p.setBrush(QColor(170, 110, 60));
  p.drawRect(QRectF(2, 1.5, 8, 13));
  p.setBrush(QColor(250, 220, 80));
  p.drawEllipse(QPointF(8.3, 8.5), 0.8, 0.8);
  // The arrow out of the door.
  p.setPen(QPen(QColor(200, 30, 30), 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.drawLine(QPointF(9.5, 8), QPointF(15, 8));
  p.drawLine(QPointF(12.5, 5.5), QPointF(15, 8));
  p.drawLine(QPointF(12.5, 10.5), QPointF(15, 8));
}

// An identity card: a light card with a portrait and lines of text, and a red shield.
void DrawIdCard(QPainter& p) {
  p.setPen(QPen(QColor(40, 70, 120), 0.6));
  p.setBrush(QColor(225, 238, 252));
  p.drawRoundedRect(QRectF(0.5, 2.5, 15, 11), 1.5, 1.5);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(90, 120, 170));
  p.drawEllipse(QPointF(4, 6.3), 1.5, 1.5);
  p.drawRoundedRect(QRectF(1.8, 8, 4.4, 3.5), 1.5, 1.5);
  p.setBrush(QColor(140, 160, 190));
  p.drawRect(QRectF(7.5, 5, 6.5, 0.9));
  p.drawRect(QRectF(7.5, 7, 4.5, 0.9));
  QPainterPath shield;
  shield.moveTo(10.5, 8.5);
  shield.lineTo(15.3, 8.5);
  shield.lineTo(15.3, 11.5);
  shield.quadTo(15.3, 14.5, 12.9, 15.5);
  shield.quadTo(10.5, 14.5, 10.5, 11.5);
  shield.closeSubpath();
  p.setPen(QPen(QColor(120, 10, 10), 0.5));
  p.setBrush(QColor(210, 40, 40));
  p.drawPath(shield);
  p.setPen(QPen(QColor(255, 220, 60), 0.8));
  p.drawLine(QPointF(12.9, 10), QPointF(12.9, 13.5));
  p.drawLine(QPointF(11.5, 11.5), QPointF(14.3, 11.5));
}

}  // namespace

QIcon ImageListIcon(int index) {
  static const TDrawing drawings[ImageListCount] = {DrawGear, DrawKey, DrawQuestionMark, DrawDoor};
  if (index < 0 || index >= ImageListCount) throw std::out_of_range("image index out of range");
  return QIcon(Paint(16, drawings[index]));
}

QIcon ProgramIcon() {
  QIcon icon;
  for (int size : {16, 32, 48, 64}) icon.addPixmap(Paint(size, DrawIdCard));
  return icon;
}

QPixmap AboutPicture() {
  QPixmap picture(132, 238);
  QPainter painter(&picture);
  QLinearGradient gradient(0, 0, 0, 238);
  gradient.setColorAt(0, QColor(30, 70, 140));
  gradient.setColorAt(1, QColor(120, 170, 230));
  painter.fillRect(picture.rect(), gradient);
  painter.drawPixmap(18, 71, Paint(96, DrawIdCard));
  return picture;
}

QPixmap KeyPicture() { return Paint(32, DrawKey); }
