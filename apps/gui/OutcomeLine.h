#pragma once

#include <QWidget>

class QLabel;

namespace zarnik::gui {

/// The one-line outcome of a run: a round badge and a text, both in the colour of the outcome.
/// Its height is fixed from the start, so that nothing below it moves when a text comes in.
class OutcomeLine : public QWidget {
    Q_OBJECT

public:
    enum class Kind { None, Done, DoneWithFindings, Failed };

    explicit OutcomeLine(QWidget* parent = nullptr);

    /// Shows text as an outcome of kind; Kind::None clears the line.
    void showOutcome(Kind kind, const QString& text);

    [[nodiscard]] QString text() const;

private:
    QLabel* badge_;
    QLabel* label_;
};

}  // namespace zarnik::gui
