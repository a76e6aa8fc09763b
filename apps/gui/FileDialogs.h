#pragma once

#include <QString>
#include <filesystem>
#include <optional>

class QWidget;

namespace zarnik::gui {

/// The file dialogs of the window, behind an interface that a test can replace.
class FileDialogs {
public:
    virtual ~FileDialogs() = default;

    /// A spreadsheet to read (xlsx, xlsm, ods, csv, tsv) starting at start; nothing when the
    /// user cancels.
    [[nodiscard]] virtual std::optional<std::filesystem::path> chooseInput(
        QWidget* parent, const QString& caption, const std::filesystem::path& start) = 0;
    /// The file to write, starting at start; nothing when the user cancels.
    [[nodiscard]] virtual std::optional<std::filesystem::path> chooseOutput(
        QWidget* parent, const QString& caption, const std::filesystem::path& start) = 0;
};

/// The platform's own open and save dialogs.
class NativeFileDialogs : public FileDialogs {
public:
    [[nodiscard]] std::optional<std::filesystem::path> chooseInput(
        QWidget* parent, const QString& caption, const std::filesystem::path& start) override;
    [[nodiscard]] std::optional<std::filesystem::path> chooseOutput(
        QWidget* parent, const QString& caption, const std::filesystem::path& start) override;
};

/// "Spreadsheets (*.xlsx *.xlsm *.ods *.csv *.tsv)": the filter of the input dialog.
[[nodiscard]] QString spreadsheetFilter();

/// True when the file's extension, in any case, is one the spreadsheet reader accepts.
[[nodiscard]] bool isSpreadsheetFile(const std::filesystem::path& file);

/// A file system path as Qt shows it, and back.
[[nodiscard]] QString toQString(const std::filesystem::path& path);
[[nodiscard]] std::filesystem::path toPath(const QString& text);

}  // namespace zarnik::gui
