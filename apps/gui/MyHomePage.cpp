#include "MyHomePage.h"

#include "JobRunner.h"
#include "MyApp.h"

#include "zarnik/importer/JobSummary.h"
#include "zarnik/importer/Worker.h"

#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QPalette>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTextDocument>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>
#include <iostream>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace zarnik::gui {
namespace {

constexpr int kMaxDiagnosticLines = 12;

/// The colour of an outcome that deserves a look although the file was written.
QColor warningColor() { return QColor(0xB2, 0x6A, 0x00); }

QString joinLines(const std::vector<std::string>& lines) {
    QStringList texts;
    for (const auto& line : lines) {
        texts.append(QString::fromStdString(line));
    }
    return texts.join(QLatin1Char('\n'));
}

}  // namespace

MyHomePage::MyHomePage(const QString& title, std::filesystem::path dataFolder, QWidget* parent)
    : QWidget(parent), dataFolder_(std::move(dataFolder)), runner_(new JobRunner(this)) {
    setWindowTitle(title);
    resize(760, 520);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(buildTitleBar(title));
    layout->addLayout(buildBody(), 1);
    connect(runner_, &JobRunner::finished, this, [this](const JobOutcome& outcome) {
        showOutcome(outcome);
        setBusy(false);
        emit runFinished();
    });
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

QLayout* MyHomePage::buildBody() {
    processButton_ = new QPushButton(QStringLiteral("process"), this);
    processButton_->setObjectName(QStringLiteral("processButton"));
    processButton_->setFlat(true);
    QFont buttonFont = processButton_->font();
    buttonFont.setPointSizeF(buttonFont.pointSizeF() * 1.3);
    buttonFont.setWeight(QFont::Medium);
    processButton_->setFont(buttonFont);
    processButton_->setMinimumSize(120, 40);
    processButton_->setCursor(Qt::PointingHandCursor);
    connect(processButton_, &QPushButton::clicked, this, &MyHomePage::onProcess);

    busyIndicator_ = new QProgressBar(this);
    busyIndicator_->setObjectName(QStringLiteral("busyIndicator"));
    busyIndicator_->setRange(0, 0);
    busyIndicator_->setTextVisible(false);
    busyIndicator_->setFixedWidth(240);
    // Keeps its place while hidden, so the button does not jump when a run starts.
    QSizePolicy keepSpace = busyIndicator_->sizePolicy();
    keepSpace.setRetainSizeWhenHidden(true);
    busyIndicator_->setSizePolicy(keepSpace);
    busyIndicator_->hide();

    outcomeLabel_ = new QLabel(this);
    outcomeLabel_->setObjectName(QStringLiteral("outcomeLabel"));
    outcomeLabel_->setTextFormat(Qt::PlainText);
    outcomeLabel_->setAlignment(Qt::AlignCenter);
    outcomeLabel_->setWordWrap(true);
    outcomeLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse);

    diagnosticsView_ = new QPlainTextEdit(this);
    diagnosticsView_->setObjectName(QStringLiteral("diagnosticsView"));
    diagnosticsView_->setReadOnly(true);
    diagnosticsView_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    diagnosticsView_->hide();

    auto* body = new QVBoxLayout;
    body->setContentsMargins(24, 16, 24, 16);
    body->setSpacing(12);
    body->addStretch(1);
    body->addWidget(processButton_, 0, Qt::AlignHCenter);
    body->addWidget(busyIndicator_, 0, Qt::AlignHCenter);
    body->addWidget(outcomeLabel_);
    body->addWidget(diagnosticsView_);
    body->addStretch(1);
    return body;
}

void MyHomePage::onProcess() {
    if (runner_->isRunning()) {
        return;
    }
    try {
        const JobPaths paths = composeJobPaths(dataFolder_);
        runner_->start(
            importer::Worker(paths.leverancierFile, paths.ibanBicFile, paths.outputFile));
    } catch (const std::exception& error) {
        // Exceptions must not cross into Qt's event loop; the window stays usable.
        showFailure(error.what());
        diagnosticsView_->clear();
        diagnosticsView_->hide();
        emit runFinished();
        return;
    }
    setBusy(true);
}

void MyHomePage::setBusy(bool busy) {
    processButton_->setEnabled(!busy);
    busyIndicator_->setVisible(busy);
    if (busy) {
        outcomeLabel_->clear();
        diagnosticsView_->hide();
    }
}

void MyHomePage::showOutcome(const JobOutcome& outcome) {
    // The first line of the summary says what was written where; the rest are the details.
    std::vector<std::string> lines;
    if (outcome.report) {
        lines = importer::summaryLines(*outcome.report);
        QPalette palette;
        if (!outcome.report->inputWarnings.empty()) {
            palette.setColor(QPalette::WindowText, warningColor());
        }
        outcomeLabel_->setPalette(palette);
        outcomeLabel_->setText(QString::fromStdString(lines.front()));
        lines.erase(lines.begin());
    } else {
        showFailure(outcome.error.value_or("unknown error"));
    }
    diagnosticsView_->setPlainText(joinLines(lines));
    // As tall as its lines up to a limit; a long report scrolls.
    const int shownLines = std::min(static_cast<int>(lines.size()), kMaxDiagnosticLines);
    const QMargins margins = diagnosticsView_->contentsMargins();
    diagnosticsView_->setFixedHeight(
        diagnosticsView_->fontMetrics().lineSpacing() * shownLines + margins.top() +
        margins.bottom() + 2 * static_cast<int>(diagnosticsView_->document()->documentMargin()) +
        2);
    diagnosticsView_->setVisible(!lines.empty());
}

void MyHomePage::showFailure(const std::string& message) {
    std::cerr << "multipress-import-gui: error: " << message << std::endl;
    QPalette errorPalette = outcomeLabel_->palette();
    errorPalette.setColor(QPalette::WindowText, MyApp::errorColor());
    outcomeLabel_->setPalette(errorPalette);
    outcomeLabel_->setText(
        QStringLiteral("Import failed: %1").arg(QString::fromStdString(message)));
}

}  // namespace zarnik::gui
