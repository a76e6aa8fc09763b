#pragma once

#include <QWidget>

class QLabel;
class QScrollArea;

namespace zarnik::gui {

/// The outcome of a run: a round badge and a text, both in the colour of the outcome. The text
/// is wrapped and shown whole: the line keeps room for three lines of text from the start, grows
/// with a longer text up to a limit, and scrolls beyond it.
class OutcomeLine : public QWidget {
    Q_OBJECT

public:
    enum class Kind { None, Done, DoneWithFindings, Failed };

    explicit OutcomeLine(QWidget* parent = nullptr);

    /// Shows text as an outcome of kind; Kind::None clears the line.
    void showOutcome(Kind kind, const QString& text);

    [[nodiscard]] QString text() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    /// Gives the text the height it needs at the current width, within the limits.
    void fitHeight();

    QLabel* badge_;
    QLabel* label_;
    QScrollArea* scroll_;
};

}  // namespace zarnik::gui
