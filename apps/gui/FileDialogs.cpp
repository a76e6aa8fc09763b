/*
 * Runs the platform's file dialogs and converts between Qt strings and file system paths. One list
 * of extensions feeds both the open dialog's filter and isSpreadsheetFile, so the two agree on
 * what counts as a spreadsheet.
 */
#include "FileDialogs.h"

#include <QFile>
#include <QFileDialog>
#include <QStringList>
#include <array>
#include <string_view>

namespace zarnik::gui {
namespace {

// Must be lower case and without the dot: isSpreadsheetFile compares a lowered extension, and the
// filter adds "*." itself.
constexpr std::array<std::string_view, 5> kSpreadsheetExtensions = {"xlsx", "xlsm", "ods", "csv",
                                                                    "tsv"};

std::optional<std::filesystem::path> chosen(const QString& file) {
    // Qt returns a null string when the user cancels; without this check that would become an
    // empty path.
    if (file.isEmpty()) {
        return std::nullopt;
    }
    return toPath(file);
}

}  // namespace

QString spreadsheetFilter() {
    QStringList patterns;
    for (const auto extension : kSpreadsheetExtensions) {
        patterns.append(QStringLiteral("*.") + QLatin1String(extension));
    }
    return QStringLiteral("Spreadsheets (%1)").arg(patterns.join(QLatin1Char(' ')));
}

bool isSpreadsheetFile(const std::filesystem::path& file) {
    // "List.XLSX" gives ".XLSX", then "XLSX", then "xlsx", which is known. A name without an
    // extension gives "" and matches nothing. Only the name is judged; the disk is not read.
    const QString extension = toQString(file.extension()).mid(1).toLower();
    for (const auto known : kSpreadsheetExtensions) {
        if (extension == QLatin1String(known)) {
            return true;
        }
    }
    return false;
}

QString toQString(const std::filesystem::path& path) { return QFile::decodeName(path.c_str()); }

std::filesystem::path toPath(const QString& text) {
    return std::filesystem::path(QFile::encodeName(text).toStdString());
}

std::optional<std::filesystem::path> NativeFileDialogs::chooseInput(
    QWidget* parent, const QString& caption, const std::filesystem::path& start) {
    return chosen(
        QFileDialog::getOpenFileName(parent, caption, toQString(start), spreadsheetFilter()));
}

std::optional<std::filesystem::path> NativeFileDialogs::chooseOutput(
    QWidget* parent, const QString& caption, const std::filesystem::path& start) {
    // Qt's save dialog asks before it accepts an existing file; nothing is written here.
    return chosen(
        QFileDialog::getSaveFileName(parent, caption, toQString(start),
                                     QStringLiteral("Tab-separated text (*.tsv);;All files (*)")));
}

}  // namespace zarnik::gui
