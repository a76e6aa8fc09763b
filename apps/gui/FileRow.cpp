#include "FileRow.h"

#include "FileDialogs.h"
#include "MyApp.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QPalette>
#include <QPushButton>
#include <QUrl>
#include <algorithm>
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

/// A path on one line, elided in the middle when the row is too narrow, so that both the
/// folder's start and the file's name stay in sight; the tooltip holds the whole path. Without
/// a path it shows what to do instead, in the placeholder colour.
class PathView : public QWidget {
public:
    explicit PathView(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("pathView"));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    void setPath(const QString& path, const QString& prompt) {
        path_ = path;
        prompt_ = prompt;
        setToolTip(path);
        update();
    }
    [[nodiscard]] const QString& path() const noexcept { return path_; }
    /// The text as painted at the present width.
    [[nodiscard]] QString shownText() const {
        return path_.isEmpty() ? prompt_
                               : fontMetrics().elidedText(path_, Qt::ElideMiddle, textWidth());
    }

    [[nodiscard]] QSize sizeHint() const override {
        return {fontMetrics().averageCharWidth() * 40, fontMetrics().height() + 2 * kMargin};
    }
    [[nodiscard]] QSize minimumSizeHint() const override {
        return {fontMetrics().averageCharWidth() * 12, fontMetrics().height() + 2 * kMargin};
    }

protected:
    void paintEvent(QPaintEvent* /*event*/) override {
        QPainter painter(this);
        painter.setPen(
            palette().color(path_.isEmpty() ? QPalette::PlaceholderText : QPalette::WindowText));
        painter.drawText(rect().adjusted(kMargin, 0, -kMargin, 0), Qt::AlignLeft | Qt::AlignVCenter,
                         shownText());
    }

private:
    static constexpr int kMargin = 3;
    [[nodiscard]] int textWidth() const { return std::max(0, width() - 2 * kMargin); }

    QString path_;
    QString prompt_;
};

FileRow::FileRow(const QString& role, Kind kind, QWidget* parent)
    : QWidget(parent),
      kind_(kind),
      roleLabel_(new QLabel(role, this)),
      pathView_(new PathView(this)),
      stateLabel_(new QLabel(this)),
      chooseButton_(new QPushButton(QStringLiteral("Choose..."), this)) {
    // A file dropped by mistake must not become the file that gets overwritten.
    setAcceptDrops(kind == Kind::Input);
    // Alt and the role's underlined letter press "Choose...".
    roleLabel_->setBuddy(chooseButton_);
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

bool FileRow::showFile(const std::filesystem::path& file) {
    std::error_code error;
    const QString path = toQString(file);
    if (kind_ == Kind::Input) {
        const bool found = std::filesystem::is_regular_file(file, error);
        const bool other = !found && std::filesystem::exists(file, error);
        show(path,
             found   ? QStringLiteral("found")
             : other ? QStringLiteral("not a file")
                     : QStringLiteral("missing"),
             !found);
        return found;
    }
    if (std::filesystem::is_regular_file(file, error)) {
        show(path, QStringLiteral("will be replaced"), false);
        return true;
    }
    if (!std::filesystem::is_directory(file.parent_path(), error)) {
        show(path, QStringLiteral("folder missing"), true);
        return false;
    }
    show(path, QStringLiteral("will be created"), false);
    return true;
}

void FileRow::showProblem(const std::filesystem::path& file, const QString& state) {
    show(toQString(file), state, true);
}

void FileRow::showPrompt(const QString& prompt, const QString& state) {
    pathView_->setPath({}, prompt);
    show({}, state, true);
}

QString FileRow::path() const { return pathView_->path(); }

QString FileRow::shownPath() const { return pathView_->shownText(); }

QString FileRow::prompt() const {
    return pathView_->path().isEmpty() ? pathView_->shownText() : QString();
}

QString FileRow::state() const { return stateLabel_->text(); }

void FileRow::show(const QString& path, const QString& state, bool problem) {
    if (!path.isEmpty()) {
        pathView_->setPath(path, {});
    }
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
