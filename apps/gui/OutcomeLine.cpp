/*
 * Shows how a run ended as a painted badge beside a wrapped, selectable text. showOutcome() is
 * what changes the display: it recolours the label, sets the text, fits the height and then paints
 * or clears the badge. The label sits inside a scroll area, and it is the area's height that
 * fitHeight() sets, after each new text and each resize, since both can change how many lines the
 * text wraps to.
 */
#include "OutcomeLine.h"

#include "MyApp.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QScrollArea>
#include <algorithm>

namespace zarnik::gui {
namespace {

constexpr int kBadgeSize = 22;
/// The room the text has from the start, and the most it takes before it scrolls.
constexpr int kTextLines = 3;
constexpr int kMostTextLines = 8;

QColor colourOf(OutcomeLine::Kind kind) {
    switch (kind) {
        case OutcomeLine::Kind::Done:
            return MyApp::successColor();
        case OutcomeLine::Kind::DoneWithFindings:
            return MyApp::warningColor();
        case OutcomeLine::Kind::Failed:
            return MyApp::errorColor();
        case OutcomeLine::Kind::None:
            break;
    }
    return QPalette().color(QPalette::WindowText);
}

QString markOf(OutcomeLine::Kind kind) {
    switch (kind) {
        case OutcomeLine::Kind::Done:
            return QStringLiteral("\u2713");
        case OutcomeLine::Kind::DoneWithFindings:
            return QStringLiteral("!");
        case OutcomeLine::Kind::Failed:
            return QStringLiteral("\u2715");
        case OutcomeLine::Kind::None:
            break;
    }
    return {};
}

/// A round badge in colour with a white mark.
QPixmap badge(const QColor& colour, const QString& mark, qreal ratio) {
    // The pixmap holds ratio times as many pixels per side as the badge measures, while the
    // painter keeps working in units of kBadgeSize: at a ratio of 2 it has 44x44 pixels, drawn as
    // 22x22, and stays sharp.
    QPixmap pixmap(QSize(kBadgeSize, kBadgeSize) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawEllipse(QRectF(0, 0, kBadgeSize, kBadgeSize));
    QFont font = painter.font();
    font.setBold(true);
    font.setPixelSize(kBadgeSize * 2 / 3);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRectF(0, 0, kBadgeSize, kBadgeSize), Qt::AlignCenter, mark);
    return pixmap;
}

}  // namespace

OutcomeLine::OutcomeLine(QWidget* parent)
    : QWidget(parent),
      badge_(new QLabel(this)),
      label_(new QLabel),
      scroll_(new QScrollArea(this)) {
    badge_->setObjectName(QStringLiteral("outcomeIcon"));
    // The fixed size holds the badge's place while it is empty, so the text does not shift
    // sideways when one appears.
    badge_->setFixedSize(kBadgeSize, kBadgeSize);
    label_->setObjectName(QStringLiteral("outcomeLabel"));
    // Otherwise Qt could take a message with angle brackets for rich text and hide part of it.
    label_->setTextFormat(Qt::PlainText);
    label_->setWordWrap(true);
    label_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label_->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    // The label wraps to the width of the area, which grows with the text and scrolls a text
    // longer than it may grow.
    scroll_->setObjectName(QStringLiteral("outcomeArea"));
    // Not a stop of its own: the text is there to read, and "Copy report" takes all of it.
    scroll_->setFocusPolicy(Qt::NoFocus);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setWidget(label_);
    scroll_->viewport()->setAutoFillBackground(false);
    label_->setAutoFillBackground(false);
    // The width comes from the layout alone, so a long text does not ask for a wider window.
    scroll_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    scroll_->setFixedHeight(label_->fontMetrics().lineSpacing() * kTextLines);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(badge_, 0, Qt::AlignTop);
    layout->addWidget(scroll_, 1);
}

void OutcomeLine::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    fitHeight();
}

void OutcomeLine::fitHeight() {
    const int line = label_->fontMetrics().lineSpacing();
    const int needed = label_->heightForWidth(scroll_->width());
    // With a line spacing of 16 the height stays between 48 and 128: a text needing 80 gets 80,
    // one needing 200 gets 128 and scrolls.
    const int height = std::clamp(needed, line * kTextLines, line * kMostTextLines);
    // A new height can bring on another resizeEvent(), which comes back here and then finds
    // nothing left to change.
    if (scroll_->height() != height) {
        scroll_->setFixedHeight(height);
    }
}

void OutcomeLine::showOutcome(Kind kind, const QString& text) {
    QPalette palette = label_->palette();
    palette.setColor(QPalette::WindowText, colourOf(kind));
    label_->setPalette(palette);
    label_->setText(text);
    fitHeight();
    // None removes the badge alone; the text passed in is still shown, in the default text colour.
    if (kind == Kind::None) {
        badge_->clear();
    } else {
        badge_->setPixmap(badge(colourOf(kind), markOf(kind), devicePixelRatioF()));
    }
}

QString OutcomeLine::text() const { return label_->text(); }

}  // namespace zarnik::gui
