#include "FileRow.h"

#include "FileDialogs.h"
#include "MyApp.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPalette>
#include <QPushButton>
#include <QUrl>
#include <optional>
#include <system_error>

namespace zarnik::gui {
namespace {

/// The widest state a row shows, so that every row's path starts and ends at the same place.
const QString kWidestState = QStringLiteral("will be replaced");

/// The one local spreadsheet file a drag carries; nothing for several files, a folder, a web
/// address or a file the reader does not take.
std::optional<std::filesystem::path> droppedSpreadsheet(const QMimeData* data) {
    if (data == nullptr || !data->hasUrls() || data->urls().size() != 1) {
        return std::nullopt;
    }
    const QUrl url = data->urls().constFirst();
    if (!url.isLocalFile()) {
        return std::nullopt;
    }
    const std::filesystem::path file = toPath(url.toLocalFile());
    if (!isSpreadsheetFile(file)) {
        return std::nullopt;
    }
    return file;
}

}  // namespace

FileRow::FileRow(const QString& role, Kind kind, QWidget* parent)
    : QWidget(parent),
      kind_(kind),
      roleLabel_(new QLabel(role, this)),
      pathView_(new QLineEdit(this)),
      stateLabel_(new QLabel(this)),
      chooseButton_(new QPushButton(QStringLiteral("Choose..."), this)) {
    // A file dropped by mistake must not become the file that gets overwritten.
    setAcceptDrops(kind == Kind::Input);
    // Read-only but selectable, so a long path can be scrolled through and copied.
    pathView_->setReadOnly(true);
    pathView_->setFocusPolicy(Qt::ClickFocus);
    stateLabel_->setFixedWidth(stateLabel_->fontMetrics().horizontalAdvance(kWidestState) + 8);
    connect(chooseButton_, &QPushButton::clicked, this, &FileRow::chooseRequested);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(roleLabel_);
    layout->addWidget(pathView_, 1);
    layout->addWidget(stateLabel_);
    layout->addWidget(chooseButton_);
}

int FileRow::roleWidthHint() const { return roleLabel_->sizeHint().width(); }

void FileRow::setRoleWidth(int width) { roleLabel_->setFixedWidth(width); }

void FileRow::showFile(const std::filesystem::path& file) {
    std::error_code error;
    if (kind_ == Kind::Input) {
        const bool found = std::filesystem::is_regular_file(file, error);
        show(file, found ? QStringLiteral("found") : QStringLiteral("missing"), !found);
    } else if (std::filesystem::is_regular_file(file, error)) {
        show(file, QStringLiteral("will be replaced"), false);
    } else if (!std::filesystem::is_directory(file.parent_path(), error)) {
        show(file, QStringLiteral("folder missing"), true);
    } else {
        show(file, QStringLiteral("will be created"), false);
    }
}

void FileRow::showProblem(const std::filesystem::path& file, const QString& state) {
    show(file, state, true);
}

void FileRow::show(const std::filesystem::path& file, const QString& state, bool problem) {
    const QString text = toQString(file);
    pathView_->setText(text);
    pathView_->setToolTip(text);
    pathView_->setCursorPosition(0);
    stateLabel_->setText(state);
    QPalette palette = stateLabel_->palette();
    palette.setColor(QPalette::WindowText,
                     problem ? MyApp::errorColor() : QPalette().color(QPalette::WindowText));
    stateLabel_->setPalette(palette);
}

void FileRow::dragEnterEvent(QDragEnterEvent* event) {
    if (droppedSpreadsheet(event->mimeData())) {
        event->acceptProposedAction();
    }
}

void FileRow::dropEvent(QDropEvent* event) {
    if (const auto file = droppedSpreadsheet(event->mimeData())) {
        event->acceptProposedAction();
        emit fileDropped(*file);
    }
}

}  // namespace zarnik::gui
