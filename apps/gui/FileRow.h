#pragma once

#include <QWidget>
#include <filesystem>

class QLabel;
class QLineEdit;
class QPushButton;

namespace zarnik::gui {

/// One file of the job in the window: what it is, its full path, whether it is there, and a
/// "Choose..." button. A row for a list also takes a spreadsheet dropped on it.
class FileRow : public QWidget {
    Q_OBJECT

public:
    /// A list the job reads, or the file it writes.
    enum class Kind { Input, Output };

    FileRow(const QString& role, Kind kind, QWidget* parent = nullptr);

    /// Shows file and its state: an input is "found" or "missing"; the output "will be
    /// replaced", "will be created" or, when its folder is missing, "folder missing".
    void showFile(const std::filesystem::path& file);
    /// Shows file with a problem found otherwise, in red.
    void showProblem(const std::filesystem::path& file, const QString& state);

    /// The width the role's text needs; rows set the widest of theirs so that their paths align.
    [[nodiscard]] int roleWidthHint() const;
    void setRoleWidth(int width);

    [[nodiscard]] QPushButton* chooseButton() const noexcept { return chooseButton_; }

signals:
    void chooseRequested();
    /// A spreadsheet file was dropped on an input's row.
    void fileDropped(const std::filesystem::path& file);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void show(const std::filesystem::path& file, const QString& state, bool problem);

    Kind kind_;
    QLabel* roleLabel_;
    QLineEdit* pathView_;
    QLabel* stateLabel_;
    QPushButton* chooseButton_;
};

}  // namespace zarnik::gui
