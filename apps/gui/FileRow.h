#pragma once

#include <QWidget>
#include <filesystem>

class QLabel;
class QPushButton;

namespace zarnik::gui {

class PathView;

/// One file of the job in the window: what it is, its full path, whether it is there, and a
/// "Choose..." button, which Alt and the underlined letter of the role press. A row for a list
/// also takes a spreadsheet dropped on it.
class FileRow : public QWidget {
    Q_OBJECT

public:
    /// A list the job reads, or the file it writes.
    enum class Kind { Input, Output };

    /// role holds the underlined letter of its shortcut after an "&" ("&Supplier list").
    FileRow(const QString& role, Kind kind, QWidget* parent = nullptr);

    /// Shows file and its state: an input is "found" or "missing"; the output "will be
    /// replaced", "will be created" or, when its folder is missing, "folder missing". True when
    /// the job can use the file as it is now: the list is there, or the output's folder is.
    bool showFile(const std::filesystem::path& file);
    /// Shows file with a problem found otherwise, in red.
    void showProblem(const std::filesystem::path& file, const QString& state);
    /// Shows no file but what to do instead, with the state in red.
    void showPrompt(const QString& prompt, const QString& state);

    /// The full path shown (the view elides a long one in the middle); empty with a prompt.
    [[nodiscard]] QString path() const;
    /// The path as it is painted at the row's width: elided in the middle when too long.
    [[nodiscard]] QString shownPath() const;
    /// What the row says to do instead of a path; empty with a path.
    [[nodiscard]] QString prompt() const;
    /// The state shown: "found", "missing", "will be created" and so on.
    [[nodiscard]] QString state() const;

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
    void show(const QString& path, const QString& state, bool problem);

    Kind kind_;
    QLabel* roleLabel_;
    PathView* pathView_;
    QLabel* stateLabel_;
    QPushButton* chooseButton_;
};

}  // namespace zarnik::gui
