#include "MyHomePage.h"

#include "ChangesView.h"

#include "FileDialogs.h"
#include "FileRow.h"
#include "MyApp.h"
#include "OutcomeLine.h"
#include "ReportText.h"
#include "ResultView.h"

#include "zarnik/importer/DataFolder.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QEvent>
#include <QFont>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QPalette>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QShortcut>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>
#include <iostream>
#include <system_error>
#include <utility>

namespace zarnik::gui {
namespace {

using importer::JobFile;
using importer::JobStep;

constexpr std::array<JobFile, 3> kRoles = {JobFile::SupplierList, JobFile::AccountList,
                                           JobFile::Output};
constexpr int kProgressMaximum = 1000;

std::size_t indexOf(JobFile role) { return static_cast<std::size_t>(role) - 1; }

QString settingsKey(JobFile role) {
    switch (role) {
        case JobFile::SupplierList:
            return QStringLiteral("files/supplierList");
        case JobFile::AccountList:
            return QStringLiteral("files/accountList");
        case JobFile::None:
        case JobFile::Output:
            break;
    }
    return QStringLiteral("files/output");
}

QString roleName(JobFile role) {
    switch (role) {
        case JobFile::SupplierList:
            return QStringLiteral("Supplier list");
        case JobFile::AccountList:
            return QStringLiteral("IBAN/BIC list");
        case JobFile::None:
        case JobFile::Output:
            break;
    }
    return QStringLiteral("Output file");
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

MyHomePage::MyHomePage(const QString& title, std::filesystem::path dataFolder, QWidget* parent)
    : QWidget(parent),
      dataFolder_(std::move(dataFolder)),
      dialogs_(std::make_unique<NativeFileDialogs>()),
      urlOpener_([](const QUrl& url) { return QDesktopServices::openUrl(url); }),
      job_(runWorker),
      checkJob_(checkWorker),
      runner_(new JobRunner(this)) {
    setWindowTitle(title);
    const QSettings settings;
    for (const auto role : kRoles) {
        const QString chosen = settings.value(settingsKey(role)).toString();
        if (!chosen.isEmpty()) {
            chosen_[indexOf(role)] = toPath(chosen);
        }
    }

    auto* body = new QVBoxLayout;
    body->setContentsMargins(16, 12, 16, 12);
    body->setSpacing(10);
    body->addWidget(buildFiles());
    body->addLayout(buildActions());
    body->addLayout(buildOutcome());
    resultView_ = new ResultView(this);
    body->addWidget(resultView_, 1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(buildTitleBar(title));
    layout->addLayout(body, 1);
    resize(1024, 700);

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
    bar->setMinimumHeight(56);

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
            roleName(role), role == JobFile::Output ? FileRow::Kind::Output : FileRow::Kind::Input,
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
    dataFolderButton_ = new QPushButton(QStringLiteral("Use the data folder"), group);
    dataFolderButton_->setObjectName(QStringLiteral("dataFolderButton"));
    dataFolderButton_->setToolTip(
        QStringLiteral("Go back to the files of %1").arg(toQString(dataFolder_)));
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

    copyButton_ = new QPushButton(QStringLiteral("Copy report"), this);
    copyButton_->setObjectName(QStringLiteral("copyReportButton"));
    copyButton_->setEnabled(false);
    connect(copyButton_, &QPushButton::clicked, this, &MyHomePage::copyReport);

    openFolderButton_ = new QPushButton(QStringLiteral("Open folder"), this);
    openFolderButton_->setObjectName(QStringLiteral("openFolderButton"));
    openFolderButton_->setEnabled(false);
    connect(openFolderButton_, &QPushButton::clicked, this, &MyHomePage::openFolder);

    auto* layout = new QHBoxLayout;
    layout->addWidget(outcomeLine_, 1);
    layout->addWidget(copyButton_, 0, Qt::AlignTop);
    layout->addWidget(openFolderButton_, 0, Qt::AlignTop);
    return layout;
}

JobPaths MyHomePage::paths() const {
    // The data folder's files are composed even when all three are chosen: the first
    // composition sets up the standard locations, which the job needs.
    JobPaths paths = composeJobPaths(dataFolder_);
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
    std::filesystem::path start = chosen_[indexOf(role)].value_or(dataFolder_);
    const QString caption = QStringLiteral("Choose the %1").arg(roleName(role).toLower());
    const auto file = role == JobFile::Output ? dialogs_->chooseOutput(this, caption, start)
                                              : dialogs_->chooseInput(this, caption, start);
    if (file) {
        setFile(role, *file);
    }
}

void MyHomePage::refreshFiles() {
    JobPaths shown;
    QString unavailable;
    try {
        shown = paths();
    } catch (const std::exception& error) {
        // Without the standard locations the data folder's files cannot be composed yet; the
        // press says why. The chosen files are still shown.
        unavailable = QString::fromUtf8(error.what());
    }
    for (const auto role : kRoles) {
        const auto& chosen = chosen_[indexOf(role)];
        FileRow& row = *fileRows_[indexOf(role)];
        row.setToolTip(chosen || unavailable.isEmpty() ? QString() : unavailable);
        if (!chosen && !unavailable.isEmpty()) {
            row.showProblem(dataFolder_, QStringLiteral("unavailable"));
            continue;
        }
        const std::filesystem::path file = chosen ? *chosen : shown.of(role);
        if (isUnusable(role, file)) {
            row.showProblem(file, QStringLiteral("cannot be used"));
        } else {
            row.showFile(file);
        }
    }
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

void MyHomePage::onProcess() { start(job_); }

void MyHomePage::onCheck() { start(checkJob_); }

void MyHomePage::start(const Job& job) {
    if (runner_->isRunning()) {
        return;
    }
    runPaths_.reset();
    unusable_.reset();
    try {
        runPaths_ = paths();
    } catch (const std::exception& error) {
        // Exceptions must not cross into Qt's event loop; the window stays usable.
        showOutcome(JobOutcome{std::nullopt, error.what(), JobFile::None});
        emit runFinished();
        return;
    }
    setBusy(true);
    runner_->start(job, *runPaths_);
}

void MyHomePage::setBusy(bool busy) {
    processButton_->setEnabled(!busy);
    checkButton_->setEnabled(!busy);
    for (auto* row : fileRows_) {
        row->chooseButton()->setEnabled(!busy);
    }
    progressBar_->setVisible(busy);
    progressBar_->setRange(0, 0);
    stepLabel_->clear();
    if (busy) {
        copyButton_->setEnabled(false);
        openFolderButton_->setEnabled(false);
        dataFolderButton_->setEnabled(false);
        outcomeLine_->showOutcome(OutcomeLine::Kind::None, {});
    } else {
        refreshFiles();
    }
}

void MyHomePage::showStep(JobStep step, quint64 done, quint64 total) {
    stepLabel_->setText(stepText(step));
    // Until a step has done part of its work, a busy bar shows it is alive; a bar standing at
    // its start would look stuck.
    if (total == 0 || done == 0) {
        progressBar_->setRange(0, 0);
        return;
    }
    progressBar_->setRange(0, kProgressMaximum);
    progressBar_->setValue(static_cast<int>(std::min(done, total) * kProgressMaximum / total));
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
    lastReport_ = reportText(outcomeLine_->text(), groups);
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
    if (!urlOpener_(QUrl::fromLocalFile(toQString(lastOutput_.parent_path())))) {
        std::cerr << "multipress-import-gui: error: cannot open the folder of "
                  << lastOutput_.string() << std::endl;
    }
}

}  // namespace zarnik::gui
