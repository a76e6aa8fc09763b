#include "MyHomePage.h"

#include "ChangesView.h"

#include "FileDialogs.h"
#include "FileRow.h"
#include "MyApp.h"
#include "OutcomeLine.h"
#include "ReportText.h"
#include "ResultView.h"

#include "zarnik/importer/DataFolder.h"
#include "zarnik/importer/JobFiles.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QEvent>
#include <QFont>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QPalette>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSettings>
#include <QShortcut>
#include <QTableView>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <chrono>
#include <exception>
#include <filesystem>
#include <iostream>
#include <string_view>
#include <system_error>
#include <utility>

namespace zarnik::gui {
namespace {

using importer::JobFile;
using importer::JobStep;

constexpr std::array<JobFile, 3> kRoles = {JobFile::SupplierList, JobFile::AccountList,
                                           JobFile::Output};
constexpr int kProgressMaximum = 1000;
/// A read that takes longer shows its percent beside its step.
constexpr std::chrono::milliseconds kLongRead(1000);

/// The part of the progress bar a step fills, in thousandths of the whole run.
struct StepSpan {
    int from;
    int to;
};

StepSpan spanOf(JobStep step) {
    switch (step) {
        case JobStep::ReadingSuppliers:
            return {0, 450};
        case JobStep::ReadingAccounts:
            return {450, 900};
        case JobStep::Joining:
            return {900, 950};
        case JobStep::Writing:
            break;
    }
    return {950, kProgressMaximum};
}
const QSize kFirstSize(1024, 700);
constexpr int kTitleBarHeight = 56;
const QString kGeometryKey = QStringLiteral("window/geometry");

std::size_t indexOf(JobFile role) { return static_cast<std::size_t>(role) - 1; }

QString fromLabel(std::string_view label) {
    return QString::fromUtf8(label.data(), static_cast<qsizetype>(label.size()));
}

QString settingsKey(JobFile role) {
    return QStringLiteral("files/") + fromLabel(importer::labelsOf(role).key);
}

/// The role as its row shows it, with the letter of its shortcut.
QString roleLabel(JobFile role) {
    return QLatin1Char('&') + fromLabel(importer::labelsOf(role).title);
}

/// The role inside a sentence: "supplier list", "IBAN/BIC list", "output file".
QString roleNoun(JobFile role) { return fromLabel(importer::labelsOf(role).noun); }

/// Why "process" cannot run while the file of role is as it is: file is not there, or (a list)
/// is a folder or another kind of file than a regular one.
QString reasonFor(JobFile role, const std::filesystem::path& file) {
    if (role == JobFile::Output) {
        return QStringLiteral("The output folder does not exist: choose the output file.");
    }
    std::error_code error;
    const QString noun = roleNoun(role);
    return std::filesystem::exists(file, error)
               ? QStringLiteral("The %1 is not a file: choose the %1 itself.").arg(noun)
               : QStringLiteral("The %1 is missing: choose the %1.").arg(noun);
}

QString stepText(JobStep step) {
    switch (step) {
        case JobStep::ReadingSuppliers:
            return QStringLiteral("Reading the supplier list...");
        case JobStep::ReadingAccounts:
            return QStringLiteral("Reading the IBAN/BIC list...");
        case JobStep::Joining:
            return QStringLiteral("Joining suppliers and accounts...");
        case JobStep::Writing:
            return QStringLiteral("Writing the output file...");
    }
    return {};
}

bool isFile(const std::filesystem::path& file) {
    std::error_code error;
    return std::filesystem::is_regular_file(file, error);
}

std::optional<std::filesystem::file_time_type> lastWrite(const std::filesystem::path& file) {
    std::error_code error;
    const auto time = std::filesystem::last_write_time(file, error);
    return error ? std::nullopt : std::optional(time);
}

}  // namespace

DataFolder DataFolder::atStart(const std::filesystem::path& buildTime,
                               const std::filesystem::path& documents) {
    std::error_code error;
    if (std::filesystem::is_directory(buildTime, error)) {
        return {buildTime, Origin::BuildTime};
    }
    return {documents, Origin::Documents};
}

MyHomePage::MyHomePage(const QString& title, DataFolder dataFolder, QWidget* parent)
    : QWidget(parent),
      dataFolder_(std::move(dataFolder)),
      dialogs_(std::make_unique<NativeFileDialogs>()),
      urlOpener_([](const QUrl& url) { return QDesktopServices::openUrl(url); }),
      job_(runWorker),
      checkJob_(checkWorker),
      runner_(new JobRunner(this)) {
    setWindowTitle(title);
    // A folder given on the command line is used for this start; the remembered choices stay
    // for the next one.
    if (dataFolder_.origin != DataFolder::Origin::CommandLine) {
        const QSettings settings;
        for (const auto role : kRoles) {
            const QString chosen = settings.value(settingsKey(role)).toString();
            if (!chosen.isEmpty()) {
                chosen_[indexOf(role)] = toPath(chosen);
            }
        }
    }

    auto* body = new QVBoxLayout;
    body->setContentsMargins(16, 8, 16, 8);
    body->setSpacing(8);
    body->addWidget(buildFiles());
    body->addLayout(buildActions());
    body->addLayout(buildOutcome());
    resultView_ = new ResultView(this);
    body->addWidget(resultView_, 1);

    // Down to the smallest size every part fits; below it, as on a small screen at a large
    // scale, the content scrolls rather than overlapping.
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("content"));
    content->setLayout(body);
    scrollArea_ = new QScrollArea(this);
    scrollArea_->setObjectName(QStringLiteral("scrollArea"));
    scrollArea_->setFrameShape(QFrame::NoFrame);
    scrollArea_->setWidgetResizable(true);
    scrollArea_->setFocusPolicy(Qt::NoFocus);
    scrollArea_->setWidget(content);
    QWidget* titleBar = buildTitleBar(title);
    content->setMinimumSize(smallestUnscrolled() - QSize(0, kTitleBarHeight));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(titleBar);
    layout->addWidget(scrollArea_, 1);
    restoreGeometryOrFit();
    applyTabOrder();

    for (const auto key : {Qt::Key_Return, Qt::Key_Enter}) {
        connect(new QShortcut(QKeySequence(key), this), &QShortcut::activated, this,
                &MyHomePage::onProcess);
    }
    connect(runner_, &JobRunner::progressed, this, &MyHomePage::showStep);
    connect(runner_, &JobRunner::finished, this, [this](const JobOutcome& outcome) {
        setBusy(false);
        showOutcome(outcome);
        emit runFinished();
    });
    refreshFiles();
    processButton_->setFocus();
}

// The runner, a child of this page, waits for a running job before the page goes.
MyHomePage::~MyHomePage() = default;

QWidget* MyHomePage::buildTitleBar(const QString& title) {
    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("titleBar"));
    bar->setAutoFillBackground(true);
    QPalette barPalette = bar->palette();
    barPalette.setColor(QPalette::Window, MyApp::primaryColor());
    barPalette.setColor(QPalette::WindowText, Qt::white);
    bar->setPalette(barPalette);
    bar->setFixedHeight(kTitleBarHeight);

    auto* titleLabel = new QLabel(title, bar);
    titleLabel->setObjectName(QStringLiteral("titleLabel"));
    QFont font = titleLabel->font();
    font.setPointSizeF(font.pointSizeF() * 1.4);
    titleLabel->setFont(font);

    auto* barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(16, 0, 16, 0);
    barLayout->addWidget(titleLabel);
    return bar;
}

QWidget* MyHomePage::buildFiles() {
    auto* group = new QWidget(this);
    group->setObjectName(QStringLiteral("files"));
    auto* layout = new QVBoxLayout(group);
    layout->setContentsMargins(0, 0, 0, 0);
    for (const auto role : kRoles) {
        auto* row = new FileRow(
            roleLabel(role), role == JobFile::Output ? FileRow::Kind::Output : FileRow::Kind::Input,
            group);
        row->setObjectName(settingsKey(role).mid(QStringLiteral("files/").size()) +
                           QStringLiteral("Row"));
        connect(row, &FileRow::chooseRequested, this, [this, role] { choose(role); });
        connect(row, &FileRow::fileDropped, this,
                [this, role](const std::filesystem::path& file) { setFile(role, file); });
        fileRows_[indexOf(role)] = row;
        layout->addWidget(row);
    }
    int roleWidth = 0;
    for (const auto* row : fileRows_) {
        roleWidth = std::max(roleWidth, row->roleWidthHint());
    }
    for (auto* row : fileRows_) {
        row->setRoleWidth(roleWidth + 8);
    }
    dataFolderButton_ = new QPushButton(QStringLiteral("&Use the data folder"), group);
    dataFolderButton_->setObjectName(QStringLiteral("dataFolderButton"));
    dataFolderButton_->setToolTip(
        QStringLiteral("Go back to the files of %1").arg(toQString(dataFolder_.path)));
    connect(dataFolderButton_, &QPushButton::clicked, this, &MyHomePage::useDataFolder);
    layout->addWidget(dataFolderButton_, 0, Qt::AlignRight);
    return group;
}

QLayout* MyHomePage::buildActions() {
    processButton_ = new QPushButton(QStringLiteral("process"), this);
    processButton_->setObjectName(QStringLiteral("processButton"));
    QFont buttonFont = processButton_->font();
    buttonFont.setPointSizeF(buttonFont.pointSizeF() * 1.2);
    buttonFont.setWeight(QFont::Medium);
    processButton_->setFont(buttonFont);
    processButton_->setMinimumSize(120, 36);
    processButton_->setToolTip(QStringLiteral("Run the import (Enter)"));
    connect(processButton_, &QPushButton::clicked, this, &MyHomePage::onProcess);

    checkButton_ = new QPushButton(QStringLiteral("Check"), this);
    checkButton_->setObjectName(QStringLiteral("checkButton"));
    checkButton_->setMinimumSize(90, 36);
    checkButton_->setToolTip(
        QStringLiteral("Show the changes since the last file and the findings; write nothing"));
    connect(checkButton_, &QPushButton::clicked, this, &MyHomePage::onCheck);

    progressBar_ = new QProgressBar(this);
    progressBar_->setObjectName(QStringLiteral("progressBar"));
    progressBar_->setTextVisible(false);
    progressBar_->setFixedWidth(240);
    // Keeps its place while hidden, so nothing moves when a run starts.
    QSizePolicy keepSpace = progressBar_->sizePolicy();
    keepSpace.setRetainSizeWhenHidden(true);
    progressBar_->setSizePolicy(keepSpace);
    progressBar_->hide();

    stepLabel_ = new QLabel(this);
    stepLabel_->setObjectName(QStringLiteral("stepLabel"));
    // A path it shows can be selected and copied.
    stepLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    stepLabel_->setMinimumWidth(0);
    stepLabel_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

    auto* layout = new QHBoxLayout;
    layout->addWidget(processButton_);
    layout->addWidget(checkButton_);
    layout->addSpacing(8);
    layout->addWidget(progressBar_);
    layout->addWidget(stepLabel_, 1);
    return layout;
}

QLayout* MyHomePage::buildOutcome() {
    outcomeLine_ = new OutcomeLine(this);

    copyButton_ = new QPushButton(QStringLiteral("&Copy report"), this);
    copyButton_->setObjectName(QStringLiteral("copyReportButton"));
    copyButton_->setEnabled(false);
    connect(copyButton_, &QPushButton::clicked, this, &MyHomePage::copyReport);

    openFolderButton_ = new QPushButton(QStringLiteral("Open &folder"), this);
    openFolderButton_->setObjectName(QStringLiteral("openFolderButton"));
    openFolderButton_->setEnabled(false);
    connect(openFolderButton_, &QPushButton::clicked, this, &MyHomePage::openFolder);

    auto* layout = new QHBoxLayout;
    layout->addWidget(outcomeLine_, 1);
    layout->addWidget(copyButton_, 0, Qt::AlignTop);
    layout->addWidget(openFolderButton_, 0, Qt::AlignTop);
    return layout;
}

void MyHomePage::restoreGeometryOrFit() {
    const QByteArray geometry = QSettings().value(kGeometryKey).toByteArray();
    if (!geometry.isEmpty() && restoreGeometry(geometry)) {
        return;
    }
    // At a large scale factor a small screen holds less than the first size: the window takes
    // what there is, and its content scrolls.
    QSize size = kFirstSize;
    if (const QScreen* screen =
            this->screen() != nullptr ? this->screen() : QGuiApplication::primaryScreen()) {
        size = size.boundedTo(screen->availableSize());
    }
    resize(size);
}

void MyHomePage::closeEvent(QCloseEvent* event) {
    QSettings().setValue(kGeometryKey, saveGeometry());
    QWidget::closeEvent(event);
}

void MyHomePage::applyTabOrder() {
    // Reading order: the three rows, the data folder, "process" and "Check", the outcome's
    // buttons, then the changes, the findings and the rows written, each of the three one stop.
    std::vector<QWidget*> order;
    for (auto* row : fileRows_) {
        order.push_back(row->chooseButton());
    }
    order.insert(order.end(),
                 {dataFolderButton_, processButton_, checkButton_, copyButton_, openFolderButton_,
                  resultView_->findChild<QTextBrowser*>(QStringLiteral("changesView")),
                  resultView_->findChild<QTextBrowser*>(QStringLiteral("findingsView")),
                  resultView_->findChild<QTableView*>()});
    for (std::size_t i = 1; i < order.size(); ++i) {
        QWidget::setTabOrder(order[i - 1], order[i]);
    }
}

importer::JobFiles MyHomePage::paths() const {
    importer::JobFiles paths = importer::JobFiles::inFolder(dataFolder_.path);
    for (const auto role : kRoles) {
        if (const auto& chosen = chosen_[indexOf(role)]) {
            paths.of(role) = *chosen;
        }
    }
    return paths;
}

void MyHomePage::setFile(JobFile role, const std::filesystem::path& file) {
    chosen_[indexOf(role)] = file;
    QSettings().setValue(settingsKey(role), toQString(file));
    refreshFiles();
}

void MyHomePage::useDataFolder() {
    QSettings settings;
    for (const auto role : kRoles) {
        chosen_[indexOf(role)].reset();
        settings.remove(settingsKey(role));
    }
    refreshFiles();
}

void MyHomePage::setFileDialogs(std::unique_ptr<FileDialogs> dialogs) {
    dialogs_ = std::move(dialogs);
}

void MyHomePage::setUrlOpener(UrlOpener opener) { urlOpener_ = std::move(opener); }

void MyHomePage::setJob(Job job) { job_ = std::move(job); }

void MyHomePage::choose(JobFile role) {
    std::filesystem::path start = chosen_[indexOf(role)].value_or(dataFolder_.path);
    const QString caption = QStringLiteral("Choose the %1").arg(roleNoun(role));
    const auto file = role == JobFile::Output ? dialogs_->chooseOutput(this, caption, start)
                                              : dialogs_->chooseInput(this, caption, start);
    if (file) {
        setFile(role, *file);
    }
}

void MyHomePage::refreshFiles() {
    const importer::JobFiles shown = paths();
    processReason_.clear();
    for (const auto role : kRoles) {
        const auto& chosen = chosen_[indexOf(role)];
        FileRow& row = *fileRows_[indexOf(role)];
        const std::filesystem::path& file = shown.of(role);
        bool usable = true;
        if (isUnusable(role, file)) {
            // Marked until it changes; pressing again gives the job's own failure.
            row.showProblem(file, QStringLiteral("cannot be used"));
        } else {
            usable = row.showFile(file);
        }
        // In the stand-in Documents folder a missing list is no file of the user's: the row
        // says what to do instead.
        if (!usable && !chosen && role != JobFile::Output &&
            dataFolder_.origin == DataFolder::Origin::Documents) {
            row.showPrompt(QStringLiteral("choose the %1").arg(roleNoun(role)),
                           QStringLiteral("missing"));
        }
        if (!usable && processReason_.isEmpty()) {
            processReason_ = reasonFor(role, file);
        }
    }
    processButton_->setEnabled(!runner_->isRunning() && processReason_.isEmpty());
    checkButton_->setEnabled(processButton_->isEnabled());
    processButton_->setToolTip(processReason_.isEmpty() ? QStringLiteral("Run the import (Enter)")
                                                        : processReason_);
    showNotice();
    dataFolderButton_->setEnabled(
        !runner_->isRunning() &&
        std::any_of(chosen_.begin(), chosen_.end(),
                    [](const auto& chosen) { return chosen.has_value(); }));
}

void MyHomePage::changeEvent(QEvent* event) {
    // Files come and go while the window is in the background.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && !runner_->isRunning()) {
        refreshFiles();
    }
    QWidget::changeEvent(event);
}

void MyHomePage::showNotice() {
    if (runner_->isRunning()) {
        return;
    }
    const QString& notice = processReason_.isEmpty() ? folderProblem_ : processReason_;
    stepLabel_->setText(notice);
    stepLabel_->setToolTip(notice);
    QPalette palette = stepLabel_->palette();
    palette.setColor(QPalette::WindowText, MyApp::errorColor());
    stepLabel_->setPalette(palette);
}

void MyHomePage::onProcess() { start(job_); }

void MyHomePage::onCheck() { start(checkJob_); }

void MyHomePage::start(const Job& job) {
    // Enter does what the button does; a list that went missing since the rows were checked
    // is left to the job, which says so.
    if (runner_->isRunning() || !processReason_.isEmpty()) {
        return;
    }
    runPaths_.reset();
    folderProblem_.clear();
    unusable_.reset();
    try {
        runPaths_ = paths();
    } catch (const std::exception& error) {
        // Exceptions must not cross into Qt's event loop; the window stays usable.
        showOutcome(JobOutcome{std::nullopt, error.what(), JobFile::None, {}});
        emit runFinished();
        return;
    }
    setBusy(true);
    runner_->start(job, *runPaths_);
}

void MyHomePage::setBusy(bool busy) {
    // A disabled button gives its focus to the next control: it comes back after the run.
    if (busy) {
        processHadFocus_ = focusWidget() == processButton_;
    }
    processButton_->setEnabled(!busy);
    checkButton_->setEnabled(!busy);
    for (auto* row : fileRows_) {
        row->chooseButton()->setEnabled(!busy);
    }
    progressBar_->setVisible(busy);
    progressBar_->setRange(0, kProgressMaximum);
    progressBar_->setValue(0);
    shownStep_.reset();
    stepLabel_->clear();
    stepLabel_->setToolTip({});
    stepLabel_->setPalette(QPalette());
    if (busy) {
        copyButton_->setEnabled(false);
        openFolderButton_->setEnabled(false);
        dataFolderButton_->setEnabled(false);
        outcomeLine_->showOutcome(OutcomeLine::Kind::None, {});
    } else {
        refreshFiles();
        if (processHadFocus_ && processButton_->isEnabled()) {
            processButton_->setFocus(Qt::OtherFocusReason);
        }
    }
}

void MyHomePage::showStep(JobStep step, quint64 done, quint64 total) {
    if (step != shownStep_) {
        shownStep_ = step;
        stepTimer_.start();
    }
    // One bar for the whole run: the two lists take most of it, as far as their bytes are
    // read, then the steps after them.
    const StepSpan span = spanOf(step);
    const quint64 share = total == 0 ? 0 : std::min(done, total) * 1000 / total;
    const auto width = static_cast<quint64>(span.to - span.from);
    progressBar_->setValue(span.from + static_cast<int>(share * width / 1000));
    QString text = stepText(step);
    const bool reading = step == JobStep::ReadingSuppliers || step == JobStep::ReadingAccounts;
    if (reading && total != 0 && stepTimer_.elapsed() >= kLongRead.count()) {
        text += QStringLiteral(" %1%").arg(share / 10);
    }
    stepLabel_->setText(text);
}

void MyHomePage::showOutcome(const JobOutcome& outcome) {
    const std::vector<FindingGroup> groups =
        outcome.report ? findingGroups(*outcome.report) : std::vector<FindingGroup>{};
    if (outcome.report) {
        lastOutput_ = outcome.report->outputFile;
        outcomeLine_->showOutcome(
            groups.empty() ? OutcomeLine::Kind::Done : OutcomeLine::Kind::DoneWithFindings,
            outcomeText(outcome, false));
        resultView_->showResult(groups, outcome.report->header, outcome.report->rows);
    } else {
        showFailure(outcome);
        resultView_->showResult({}, {}, {});
    }
    lastReport_ = reportText(outcomeLine_->text(), groups, failureDetails(outcome));
    // The changes since the earlier file: in their own view, on the rows, and in the report.
    resultView_->showChanges(outcome.report ? &outcome.report->changes : nullptr);
    for (const auto& line : outcome.report ? changesReportLines(outcome.report->changes)
                                           : QStringList()) {
        lastReport_ += line + QLatin1Char('\n');
    }
    copyButton_->setEnabled(true);
    openFolderButton_->setEnabled(outcome.report.has_value());
}

void MyHomePage::showFailure(const JobOutcome& outcome) {
    std::cerr << "multipress-import-gui: error: " << outcome.error << std::endl;
    // The job replaces the output only when the whole new one is written, so a file there now
    // is the older one.
    const bool olderKept = runPaths_ && isFile(runPaths_->outputFile);
    outcomeLine_->showOutcome(OutcomeLine::Kind::Failed, outcomeText(outcome, olderKept));
    // A list that is there but could not be read is marked; a missing one already says so.
    if (runPaths_ &&
        (outcome.errorFile == JobFile::SupplierList || outcome.errorFile == JobFile::AccountList) &&
        isFile(runPaths_->of(outcome.errorFile))) {
        const std::filesystem::path& file = runPaths_->of(outcome.errorFile);
        if (const auto modified = lastWrite(file)) {
            unusable_ = UnusableList{outcome.errorFile, file, *modified};
        }
        fileRows_[indexOf(outcome.errorFile)]->showProblem(file, QStringLiteral("cannot be used"));
    }
}

bool MyHomePage::isUnusable(JobFile role, const std::filesystem::path& file) const {
    return unusable_ && unusable_->role == role && unusable_->file == file &&
           lastWrite(file) == unusable_->modified;
}

void MyHomePage::copyReport() { QApplication::clipboard()->setText(lastReport_); }

void MyHomePage::openFolder() {
    const QString folder = toQString(lastOutput_.parent_path());
    if (urlOpener_(QUrl::fromLocalFile(folder))) {
        folderProblem_.clear();
    } else {
        std::cerr << "multipress-import-gui: error: cannot open the folder of "
                  << lastOutput_.string() << std::endl;
        // Without a file manager the user still gets to the folder: its path can be copied.
        folderProblem_ = QStringLiteral("No file manager could open the folder %1").arg(folder);
    }
    showNotice();
}

}  // namespace zarnik::gui
