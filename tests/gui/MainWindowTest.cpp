/*
 * Drives the real main window through clicks, keys and drops, and checks what it shows and what
 * lands on disk. Most tests put lists into a temporary folder, open a Window over it, run a job
 * through pressAndWait and compare texts, colours, rows and files. The job is the real import or a
 * function handed to setJob, which gives exact control over progress, reports and errors. Tests
 * share the process, its HOME folder and its QSettings; main points these at a temporary folder
 * before Qt starts, and init empties what they keep before each test.
 */
#include "ChangesView.h"
#include "FileDialogs.h"
#include "FileRow.h"
#include "GuiFixtures.h"
#include "JobRunner.h"
#include "MyApp.h"
#include "MyHomePage.h"
#include "ReportText.h"
#include "TempDir.h"

#include "zarnik/importer/JobReport.h"
#include "zarnik/test/TestPaths.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSemaphore>
#include <QSettings>
#include <QSignalSpy>
#include <QStyle>
#include <QTableView>
#include <QTextBrowser>
#include <QThread>
#include <QtTest>
#include <deque>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using zarnik::gui::DataFolder;
using zarnik::gui::FileRow;
using zarnik::gui::MyApp;
using zarnik::gui::MyHomePage;
using zarnik::importer::JobError;
using zarnik::importer::JobFile;
using zarnik::importer::JobFiles;
using zarnik::importer::JobProgress;
using zarnik::importer::JobReport;
using zarnik::importer::JobStep;
using zarnik::test::kAccountList;
using zarnik::test::kOutput;
using zarnik::test::kSupplierList;

namespace {

// A bare string literal converts to std::string and to fs::path equally well and would be
// ambiguous between these two overloads, so callers pass a real string or path.
QString q(const std::string& text) { return QString::fromStdString(text); }
QString q(const fs::path& path) { return zarnik::gui::toQString(path); }

/// Replaces std::cerr's buffer while alive.
class CaptureStderr {
public:
    // The initialiser of previous_ already uses captured_, so captured_ must stay declared first.
    // Redirection starts here: an instance has to exist before the action whose error text is
    // wanted.
    CaptureStderr() : previous_(std::cerr.rdbuf(captured_.rdbuf())) {}
    // The old buffer goes back before captured_ is destroyed; otherwise std::cerr would keep
    // pointing at a dead buffer.
    ~CaptureStderr() { std::cerr.rdbuf(previous_); }
    // A copy would put the old buffer back at its own end, while the first instance still expects
    // to capture.
    CaptureStderr(const CaptureStderr&) = delete;
    CaptureStderr& operator=(const CaptureStderr&) = delete;
    [[nodiscard]] std::string text() const { return captured_.str(); }

private:
    std::ostringstream captured_;
    std::streambuf* previous_;
};

/// Dialogs that answer from a queue and note what they were asked.
class ScriptedDialogs : public zarnik::gui::FileDialogs {
public:
    // What one dialog was asked: save tells an output dialog from an input dialog, start is the
    // place it was told to open at.
    struct Call {
        bool save;
        QString caption;
        fs::path start;
    };

    // The page takes ownership of the dialogs, so the notes go to a vector of the test's own,
    // which must outlive the window.
    explicit ScriptedDialogs(std::deque<std::optional<fs::path>> answers, std::vector<Call>& calls)
        : answers_(std::move(answers)), calls_(calls) {}

    std::optional<fs::path> chooseInput(QWidget* /*parent*/, const QString& caption,
                                        const fs::path& start) override {
        return answer(false, caption, start);
    }
    std::optional<fs::path> chooseOutput(QWidget* /*parent*/, const QString& caption,
                                         const fs::path& start) override {
        return answer(true, caption, start);
    }

private:
    // Each dialog uses up one answer, and std::nullopt plays the user's cancel. The queue must
    // hold at least as many answers as dialogs will open: front() on an empty deque is undefined.
    std::optional<fs::path> answer(bool save, const QString& caption, const fs::path& start) {
        calls_.push_back({save, caption, start});
        auto next = answers_.front();
        answers_.pop_front();
        return next;
    }

    std::deque<std::optional<fs::path>> answers_;
    std::vector<Call>& calls_;
};

/// A report with a finding in every group.
JobReport reportWithEveryFinding(const fs::path& output) {
    // The findings add up to the 8 that findingsAreGroupedInPlainWordsAndCopied expects: 2 without
    // account, 1 duplicate, 1 repeated account, 1 with more than two accounts, 2 on bank details
    // and 1 input warning. Adding one here changes that test's texts.
    JobReport report;
    report.outputFile = output;
    report.rowsSelected = 4;
    report.rowsWritten = 4;
    report.distinctSuppliers = 3;
    report.suppliersWithAccounts = 2;
    report.withoutAccount = {"20031", "20101"};
    report.duplicates = {"20045"};
    // The third text is the BIC that was passed over and the fourth the one used, as the expected
    // sentence in the findings test shows.
    report.repeatedAccounts = {{"20045", "NL00 KNAB 0123 4567 89", "KNABNL2H", "KNAB KNABNL2H"}};
    report.moreThanTwoAccounts = {{"20157", {"NL96ABNA1", "NL97KNAB2"}, {"NL51RABO3"}}};
    report.bankFindings = {
        {"20045", "NL00KNAB0123456789",
         "supplier 20045: IBAN NL00KNAB0123456789 fails its check digits",
         zarnik::importer::BankFinding::Kind::Error},
        {"20157", "ABNADEFF", "supplier 20157: BIC ABNADEFF is of DE, the IBAN of NL",
         zarnik::importer::BankFinding::Kind::Note}};
    report.inputWarnings = {
        {JobFile::SupplierList, "'Leveranciers.xlsx' has the header 'Naam' twice"}};
    report.header = {"Zoekcode", "Leverancier"};
    report.rows = {{"20045", "Inkt BV"}, {"20031", "Papier"}};
    return report;
}

}  // namespace

// Qt Test runs the private slots that take no arguments, in the order of declaration, and calls
// init before each. A slot with a parameter, such as checkNothingCutOffOrOverlapping, is not run
// as a test and can serve as a helper.
class MainWindowTest : public QObject {
    Q_OBJECT

public:
    // Must be the folder that main put into HOME, since init deletes Documents below it.
    explicit MainWindowTest(fs::path home) : home_(std::move(home)) {}

private:
    /// The window of one application root over dataFolder, shown.
    struct Window {
        // Members are set up in the order they are declared: app first, then page, which refers
        // into app, then the widgets, which child() looks up through page. Moving page below the
        // widgets would search through an unset reference. At the end app goes last, so page stays
        // valid as long as the other members.
        explicit Window(const DataFolder& dataFolder)
            : app(*qApp, dataFolder),
              page(app.homePage()),
              button(child<QPushButton>("processButton")),
              progress(child<QProgressBar>("progressBar")),
              step(child<QLabel>("stepLabel")),
              outcome(child<QLabel>("outcomeLabel")),
              findings(child<QTextBrowser>("findingsView")),
              rows(child<QTableView>("rowsView")),
              copyReport(child<QPushButton>("copyReportButton")),
              openFolder(child<QPushButton>("openFolderButton")) {
            app.show();
        }

        template <class W>
        W* child(const char* name) const {
            // The search goes through all levels below the page. A widget that was renamed ends
            // the whole test program with its name in the message, since QVERIFY can only be used
            // in functions that return nothing.
            auto* found = page.findChild<W*>(QLatin1String(name));
            if (found == nullptr) {
                qFatal("no child %s", name);
            }
            return found;
        }
        [[nodiscard]] FileRow* row(JobFile role) const {
            // None and Output both lead to the output row, so a test that passes None by mistake
            // gets that row and no error.
            switch (role) {
                case JobFile::SupplierList:
                    return child<FileRow>("supplierListRow");
                case JobFile::AccountList:
                    return child<FileRow>("accountListRow");
                case JobFile::None:
                case JobFile::Output:
                    break;
            }
            return child<FileRow>("outputRow");
        }
        /// The path and the state a file row shows.
        [[nodiscard]] std::pair<QString, QString> shown(JobFile role) const {
            return {row(role)->path(), row(role)->state()};
        }
        /// The findings as shown, one line per group title or finding.
        [[nodiscard]] QStringList findingTexts() const {
            // Splitting an empty text gives one empty string, not an empty list. Dropping the
            // blanks makes isEmpty() on the result mean that no findings are shown.
            QStringList texts = findings->toPlainText().split(QLatin1Char('\n'));
            texts.removeAll(QString());
            return texts;
        }
        // Read from the label's palette, so it sees the colour only as long as the window sets it
        // there and not through a style sheet.
        [[nodiscard]] QColor outcomeColour() const {
            return outcome->palette().color(QPalette::WindowText);
        }

        MyApp app;
        MyHomePage& page;
        QPushButton* button;
        QProgressBar* progress;
        QLabel* step;
        QLabel* outcome;
        QTextBrowser* findings;
        QTableView* rows;
        QPushButton* copyReport;
        QPushButton* openFolder;
    };

    /// Presses "process" and waits until the run has ended and the button is back.
    static void pressAndWait(Window& window) {
        // A failed check in here leaves only this helper, and the calling test goes on to its next
        // line. The reason is printed so that a disabled button explains itself.
        QVERIFY2(window.button->isEnabled(), qPrintable(window.page.processReason()));
        // Listening starts before the click, so a run that ends at once is still counted. The
        // count must be exactly 1: a press that sets off two runs fails too.
        QSignalSpy finished(&window.page, &MyHomePage::runFinished);
        QTest::mouseClick(window.button, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 60000);
        // Back, unless a list went missing meanwhile.
        QCOMPARE(window.button->isEnabled(), window.page.processReason().isEmpty());
        QVERIFY(window.progress->isHidden());
    }

    /// Empty lists where the job looks for them: enough for "process" to run a job of a test's.
    static void writeEmptyLists(const fs::path& data) {
        // The files exist, which is what the button asks for, but the real job fails on them.
        // Tests that want a failure from the real job use them for that as well.
        zarnik::test::writeFile(data / kSupplierList, "");
        zarnik::test::writeFile(data / kAccountList, "");
    }

    /// Makes the window the active one, as a user's click would; keys go to the active window.
    static void activate(Window& window) {
        // The window looks at its files again when it becomes active, so tests also call this to
        // have changes on disk noticed. For a window that is active already nothing changes; those
        // tests make no window active first.
        QApplication::setActiveWindow(&window.page);
        QVERIFY(QTest::qWaitForWindowActive(&window.page));
    }

    /// Where the main parts of the window are, in the window's coordinates.
    static std::vector<QRect> placesOf(const Window& window) {
        // The order of the widgets is the same on each call, so two results can be compared as
        // they are. Hidden parts such as the progress bar are measured too: they must hold their
        // place while not shown.
        std::vector<QRect> places;
        for (const QWidget* widget : std::initializer_list<const QWidget*>{
                 window.button, window.progress, window.step, window.outcome, window.findings,
                 window.rows, window.copyReport, window.openFolder,
                 window.row(JobFile::SupplierList)}) {
            places.emplace_back(widget->mapTo(&window.page, QPoint(0, 0)), widget->size());
        }
        return places;
    }

    // The walk starts at the parent, so a scroll area standing directly in the page counts as
    // outside while its contents count as inside. The widget must be a descendant of page; for
    // another one the walk would run past the top-level widget into a null pointer.
    static bool insideScrolledArea(const QWidget* widget, const QWidget& page) {
        for (const QWidget* above = widget->parentWidget(); above != &page;
             above = above->parentWidget()) {
            if (above->inherits("QAbstractScrollArea")) {
                return true;
            }
        }
        return false;
    }

    /// HOME of the whole process.
    fs::path home_;

private slots:
    // Runs before each test. Without it a file chosen or a window size kept by one test would show
    // up in the next, and results would depend on their order.
    void init() {
        // The window needs no folder of the user's; a test that wants Documents makes it.
        fs::remove_all(home_ / "Documents");
        QSettings().clear();
    }

    void firstStartWithoutDataFolderStartsInDocuments() {
        const fs::path documents = home_ / "Documents";
        fs::create_directory(documents);
        const zarnik::test::TempDir work;
        // The folder given first does not exist, so the start falls back to Documents. The check
        // after it passes an existing folder and gets that one, with the origin BuildTime.
        const DataFolder start = DataFolder::atStart(work / "no-such-folder", documents);
        QCOMPARE(start.origin, DataFolder::Origin::Documents);
        QCOMPARE(start.path, documents);
        QCOMPARE(DataFolder::atStart(work.path(), documents).origin, DataFolder::Origin::BuildTime);

        Window window(start);
        // The lists say what to do; the output goes to Documents.
        using Shown = std::pair<QString, QString>;
        // An empty path, not the path where a list would be expected: in Documents the window
        // makes no guess about the lists.
        QCOMPARE(window.shown(JobFile::SupplierList), Shown({}, "missing"));
        QCOMPARE(window.row(JobFile::SupplierList)->prompt(),
                 QStringLiteral("choose the supplier list"));
        QCOMPARE(window.row(JobFile::AccountList)->prompt(),
                 QStringLiteral("choose the IBAN/BIC list"));
        QCOMPARE(window.shown(JobFile::Output), Shown(q(documents / kOutput), "will be created"));
        QVERIFY(!window.button->isEnabled());
        QCOMPARE(window.step->text(),
                 QStringLiteral("The supplier list is missing: choose the supplier list."));

        // Chosen lists show as any others, and the press runs on them.
        zarnik::test::writeInputs(work.path(), zarnik::test::cleanSuppliers(),
                                  zarnik::test::cleanAccounts());
        // Setting one list at a time shows that the hint moves on to the next one that is missing.
        // The lists lie in work while the output still goes to Documents, so the three paths need
        // not share a folder.
        window.page.setFile(JobFile::SupplierList, work / kSupplierList);
        QCOMPARE(window.shown(JobFile::SupplierList), Shown(q(work / kSupplierList), "found"));
        QCOMPARE(window.step->text(),
                 QStringLiteral("The IBAN/BIC list is missing: choose the IBAN/BIC list."));
        window.page.setFile(JobFile::AccountList, work / kAccountList);
        pressAndWait(window);
        QCOMPARE(window.outcomeColour(), MyApp::successColor());
        QVERIFY(fs::exists(documents / kOutput));
    }

    void dataDirWinsOverRememberedChoicesForThatStart() {
        const zarnik::test::TempDir remembered;
        const zarnik::test::TempDir given;
        {
            // The window must be gone before the next one starts, as it would be between two
            // starts of the program. The chosen file is never created: a choice is remembered
            // whether or not the file exists.
            Window window(remembered.path());
            window.page.setFile(JobFile::SupplierList, remembered / "chosen.xlsx");
        }
        {
            // A data folder from the command line covers the remembered choice without erasing it,
            // which the last window of the test confirms.
            const Window window(DataFolder(given.path(), DataFolder::Origin::CommandLine));
            QCOMPARE(window.shown(JobFile::SupplierList).first, q(given / kSupplierList));
            QCOMPARE(window.page.paths().leverancierFile, given / kSupplierList);
        }
        // The choice stays for the next start without --data-dir.
        const Window window(given.path());
        QCOMPARE(window.shown(JobFile::SupplierList).first, q(remembered / "chosen.xlsx"));
    }

    void processIsDisabledWithItsReason() {
        zarnik::test::TempDir data;
        Window window(data.path());
        activate(window);
        int runs = 0;
        // Stands in for the import and counts its runs. It writes no file and only names the
        // output in its report.
        window.page.setJob([&runs](const JobFiles& paths, const JobProgress& /*progress*/) {
            ++runs;
            JobReport report;
            report.outputFile = paths.outputFile;
            return report;
        });
        // Taking the activation away and giving it back makes the window look at the disk again;
        // without the first step there would be no change to react to. The reason must then show
        // in three places: the page, the step line and the button's tooltip.
        const auto check = [&](const QString& reason) {
            QApplication::setActiveWindow(nullptr);
            activate(window);
            QCOMPARE(window.page.processReason(), reason);
            QCOMPARE(window.button->isEnabled(), reason.isEmpty());
            QCOMPARE(window.step->text(), reason);
            if (!reason.isEmpty()) {
                QCOMPARE(window.button->toolTip(), reason);
                // Enter does nothing either.
                QTest::keyClick(&window.page, Qt::Key_Return);
                QCOMPARE(runs, 0);
            }
        };
        check(QStringLiteral("The supplier list is missing: choose the supplier list."));
        zarnik::test::writeFile(data / kSupplierList, "");
        check(QStringLiteral("The IBAN/BIC list is missing: choose the IBAN/BIC list."));
        zarnik::test::writeFile(data / kAccountList, "");
        // The reasons come one at a time, in the order supplier list, IBAN/BIC list, output
        // folder. The bad output folder is set only when both lists exist, as otherwise a missing
        // list would be named in its place.
        window.page.setFile(JobFile::Output, data / "nowhere" / kOutput);
        check(QStringLiteral("The output folder does not exist: choose the output file."));
        fs::create_directory(data / "nowhere");
        check({});
        pressAndWait(window);
        QCOMPARE(runs, 1);
    }

    void windowShowsTitleBarAndButtonInLightTheme() {
        // A dark system palette must not reach the window.
        QPalette dark;
        // Set before the window is made, because the light theme has to replace a palette that is
        // already dark.
        dark.setColor(QPalette::Window, Qt::black);
        dark.setColor(QPalette::WindowText, Qt::white);
        QApplication::setPalette(dark);
        zarnik::test::TempDir data;
        const Window window(data.path());

        QCOMPARE(window.page.windowTitle(),
                 QStringLiteral("Zarnik - multipress leveranciers import"));
        const auto* bar = window.child<QWidget>("titleBar");
        const auto* title = window.child<QLabel>("titleLabel");
        QCOMPARE(title->text(), QStringLiteral("Zarnik - multipress leveranciers import"));
        QCOMPARE(bar->palette().color(QPalette::Window), QColor(QStringLiteral("#2196F3")));
        QCOMPARE(title->palette().color(QPalette::WindowText), QColor(Qt::white));
        // Lightness runs from 0 to 255; above 200 means a light background without tying the test
        // to one shade.
        QVERIFY(window.page.palette().color(QPalette::Window).lightness() > 200);
        QCOMPARE(QApplication::palette().color(QPalette::Highlight),
                 QColor(QStringLiteral("#2196F3")));
        QCOMPARE(QApplication::style()->name(), QStringLiteral("fusion"));

        QCOMPARE(window.button->text(), QStringLiteral("process"));
        QVERIFY(!window.button->isEnabled());  // no lists
        QVERIFY(window.progress->isHidden());
        QVERIFY(window.outcome->text().isEmpty());
        QVERIFY(!window.copyReport->isEnabled());
        QVERIFY(!window.openFolder->isEnabled());
    }

    void filesShowFullPathAndStateBeforePress() {
        zarnik::test::TempDir data;
        zarnik::test::writeFile(data / kSupplierList,
                                zarnik::test::supplierWorkbook(zarnik::test::cleanSuppliers()));
        Window window(data.path());
        using Shown = std::pair<QString, QString>;
        QCOMPARE(window.shown(JobFile::SupplierList), Shown(q(data / kSupplierList), "found"));
        QCOMPARE(window.shown(JobFile::AccountList), Shown(q(data / kAccountList), "missing"));
        QCOMPARE(window.shown(JobFile::Output), Shown(q(data / kOutput), "will be created"));

        // Files that appear while the window is open show once it is active again.
        zarnik::test::writeFile(data / kAccountList, "");
        zarnik::test::writeFile(data / kOutput, "older\n");
        QApplication::setActiveWindow(&window.page);
        // Polled, since the activation may reach the window only once events are handled. When the
        // first state has changed, the output's state from the same look at the disk can be
        // compared directly.
        QTRY_COMPARE(window.shown(JobFile::AccountList).second, QStringLiteral("found"));
        QCOMPARE(window.shown(JobFile::Output).second, QStringLiteral("will be replaced"));

        // An output in a folder that does not exist cannot be written.
        window.page.setFile(JobFile::Output, data / "nowhere" / "out.tsv");
        // The path is shown although it cannot be used, so the user sees which folder is meant.
        QCOMPARE(window.shown(JobFile::Output),
                 Shown(q(data / "nowhere" / "out.tsv"), "folder missing"));
    }

    void chosenFilesAreUsedAndRemembered() {
        zarnik::test::TempDir data;
        zarnik::test::TempDir elsewhere;
        zarnik::test::writeInputs(elsewhere.path(), zarnik::test::cleanSuppliers(),
                                  zarnik::test::cleanAccounts());
        const fs::path suppliers = elsewhere / kSupplierList;
        const fs::path accounts = elsewhere / kAccountList;
        const fs::path output = elsewhere / "chosen.tsv";
        // Declared outside the block, so that the notes can still be read after the window, and
        // the dialogs it owns, are gone.
        std::vector<ScriptedDialogs::Call> calls;
        {
            Window window(data.path());
            // The third answer is a cancel: the output stays as it was until the fourth.
            window.page.setFileDialogs(std::make_unique<ScriptedDialogs>(
                std::deque<std::optional<fs::path>>{suppliers, accounts, std::nullopt, output},
                calls));
            // Each click on a choose button takes the next answer: suppliers, accounts, a cancel,
            // then the output. The comparison between the two output clicks shows that the cancel
            // left the path alone.
            QTest::mouseClick(window.row(JobFile::SupplierList)->chooseButton(), Qt::LeftButton);
            QTest::mouseClick(window.row(JobFile::AccountList)->chooseButton(), Qt::LeftButton);
            QTest::mouseClick(window.row(JobFile::Output)->chooseButton(), Qt::LeftButton);
            QCOMPARE(window.shown(JobFile::Output).first, q(data / kOutput));
            QTest::mouseClick(window.row(JobFile::Output)->chooseButton(), Qt::LeftButton);

            QCOMPARE(window.shown(JobFile::SupplierList).first, q(suppliers));
            QCOMPARE(window.shown(JobFile::AccountList).first, q(accounts));
            QCOMPARE(window.shown(JobFile::Output).first, q(output));
            pressAndWait(window);
            QCOMPARE(window.outcomeColour(), MyApp::successColor());
            QVERIFY(fs::exists(output));
            // The output went only to the chosen place, with nothing left at the default one in
            // the data folder.
            QVERIFY(!fs::exists(data / kOutput));
        }
        // Four dialogs, the cancelled one included. The third opens in the data folder although
        // both lists were just chosen elsewhere.
        QCOMPARE(calls.size(), std::size_t{4});
        QCOMPARE(calls[0].save, false);
        QCOMPARE(calls[0].caption, QStringLiteral("Choose the supplier list"));
        QCOMPARE(calls[0].start, data.path());
        QCOMPARE(calls[2].save, true);
        QCOMPARE(calls[2].start, data.path());
        QCOMPARE(zarnik::gui::spreadsheetFilter(),
                 QStringLiteral("Spreadsheets (*.xlsx *.xlsm *.ods *.csv *.tsv)"));

        {
            // The next start shows the same files, until "Use the data folder".
            Window window(data.path());
            QCOMPARE(window.shown(JobFile::SupplierList).first, q(suppliers));
            QCOMPARE(window.shown(JobFile::Output).first, q(output));
            // Enabled while remembered choices are in force. One click puts the paths back to the
            // data folder, and with nothing left to undo the button disables itself.
            auto* useDataFolder = window.child<QPushButton>("dataFolderButton");
            QVERIFY(useDataFolder->isEnabled());
            QTest::mouseClick(useDataFolder, Qt::LeftButton);
            QCOMPARE(window.shown(JobFile::SupplierList).first, q(data / kSupplierList));
            QCOMPARE(window.shown(JobFile::Output).first, q(data / kOutput));
            QVERIFY(!useDataFolder->isEnabled());
        }
        // Another start shows that going back to the data folder was remembered too, and did not
        // only change the window that was open.
        const Window window(data.path());
        QCOMPARE(window.shown(JobFile::AccountList).first, q(data / kAccountList));
    }

    void droppedSpreadsheetSetsTheListItIsDroppedOn() {
        zarnik::test::TempDir data;
        Window window(data.path());
        struct Case {
            const char* name;
            JobFile row;
            QList<QUrl> urls;
            bool taken;
        };
        // Neither this file nor its folder is created, nor are the other files in the table: a
        // drop is judged by its address and its extension, in capitals or not.
        const fs::path ods = data / "lists" / "Rekeningen.ODS";
        // clang-format off
        const std::vector<Case> cases = {
            {"xlsx on the supplier list", JobFile::SupplierList, {QUrl::fromLocalFile(q(data / "a.xlsx"))}, true},
            {"extension in capitals",     JobFile::AccountList,  {QUrl::fromLocalFile(q(ods))},             true},
            // Not a spreadsheet, more than one file, not a local file: nothing changes.
            {"pdf",                       JobFile::SupplierList, {QUrl::fromLocalFile(q(data / "b.pdf"))},  false},
            {"two files",                 JobFile::SupplierList, {QUrl::fromLocalFile(q(data / "c.csv")),
                                                                  QUrl::fromLocalFile(q(data / "d.csv"))},  false},
            {"web address",               JobFile::AccountList,  {QUrl(QStringLiteral("https://example.com/e.xlsx"))}, false},
        };
        // clang-format on
        for (const auto& c : cases) {
            // The cases share one window, so a refused drop is compared with what the row showed
            // just before, which may be the path of an earlier case that was taken.
            const QString before = window.shown(c.row).first;
            QMimeData mime;
            mime.setUrls(c.urls);
            FileRow* row = window.row(c.row);
            QVERIFY2(row->acceptDrops(), c.name);
            QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton,
                                  Qt::NoModifier);
            // The events go straight to the row without a real drag. The drop is sent even when
            // the enter event was refused, which Qt would not do for a user, so the drop handler
            // has to refuse by itself.
            QApplication::sendEvent(row, &enter);
            QCOMPARE(enter.isAccepted(), c.taken);
            QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(row, &drop);
            const QString expected = c.taken ? c.urls.front().toLocalFile() : before;
            QVERIFY2(window.shown(c.row).first == expected, c.name);
        }
        // A dropped list is remembered like a chosen one. The refused web address came after it
        // and must not have replaced it.
        QCOMPARE(QSettings().value(QStringLiteral("files/accountList")).toString(), q(ods));
        // A file dropped by mistake must not become the file that gets overwritten.
        QVERIFY(!window.row(JobFile::Output)->acceptDrops());
    }

    void stepAndProgressShowWhileRunning() {
        zarnik::test::TempDir data;
        writeEmptyLists(data.path());
        Window window(data.path());
        activate(window);
        // The job runs on another thread. At each acquire it stands still until the test has
        // looked at the window, so each state can be checked without racing the next. Two permits
        // of goOn and one of release let it run to its end.
        QSemaphore goOn;
        QSemaphore release;
        int runs = 0;
        window.page.setJob([&](const JobFiles& paths, const JobProgress& progress) {
            ++runs;
            // A total of 0 means the amount of work is not known; the step must still be shown.
            progress(JobStep::ReadingSuppliers, 0, 0);
            progress(JobStep::ReadingAccounts, 0, 1000);
            goOn.acquire();
            progress(JobStep::ReadingAccounts, 250, 1000);
            goOn.acquire();
            // A long read shows its percent too.
            QThread::msleep(1100);
            progress(JobStep::ReadingAccounts, 500, 1000);
            release.acquire();
            JobReport report;
            report.outputFile = paths.outputFile;
            return report;
        });
        QSignalSpy finished(&window.page, &MyHomePage::runFinished);
        QTest::mouseClick(window.button, Qt::LeftButton);
        QTRY_COMPARE(window.step->text(), QStringLiteral("Reading the IBAN/BIC list..."));
        // One bar for the run: the supplier list is behind, the IBAN/BIC list at its start.
        QCOMPARE(window.progress->maximum(), 1000);
        // Each list fills 450 of the bar's 1000 parts here. A quarter of the second list is 250 *
        // 450 / 1000 = 112.5, cut to 112, and half of it is 225, so the bar shows 450, 562 and
        // 675.
        QCOMPARE(window.progress->value(), 450);
        goOn.release();
        QTRY_COMPARE(window.progress->value(), 450 + 112);
        QCOMPARE(window.step->text(), QStringLiteral("Reading the IBAN/BIC list..."));
        goOn.release();
        QTRY_COMPARE(window.progress->value(), 450 + 225);
        // The percent comes only with the report sent after the pause of more than a second; at a
        // quarter, just before, the text was still without one.
        QCOMPARE(window.step->text(), QStringLiteral("Reading the IBAN/BIC list... 50%"));
        QVERIFY(window.progress->isVisible());
        QVERIFY(!window.button->isEnabled());
        QVERIFY(!window.row(JobFile::SupplierList)->chooseButton()->isEnabled());

        // Enter while running does not start a second run.
        QTest::keyClick(&window.page, Qt::Key_Return);
        // The Enter key was sent while the job still waited here, so a second run would have had
        // its chance. The count is taken after the end, when the job no longer touches it.
        release.release();
        QTRY_COMPARE(finished.count(), 1);
        QCOMPARE(runs, 1);
        QVERIFY(window.step->text().isEmpty());
        QVERIFY(window.progress->isHidden());
        QVERIFY(window.row(JobFile::SupplierList)->chooseButton()->isEnabled());
    }

    void progressOfEveryRowReachesTheWindowThinnedOut() {
        // The runner is tested without a window, because the window would show only the latest
        // progress and not how many signals it was sent.
        zarnik::gui::JobRunner runner;
        QSignalSpy progressed(&runner, &zarnik::gui::JobRunner::progressed);
        QSignalSpy finished(&runner, &zarnik::gui::JobRunner::finished);
        constexpr std::uint64_t kRows = 200000;
        runner.start(
            [](const JobFiles& /*paths*/, const JobProgress& progress) {
                // Both ends are included, so the job reports 200001 times.
                for (std::uint64_t row = 0; row <= kRows; ++row) {
                    progress(JobStep::ReadingSuppliers, row, kRows);
                }
                progress(JobStep::Writing, 0, 0);
                return JobReport{};
            },
            JobFiles{});
        QTRY_COMPARE(finished.count(), 1);
        // One per thousandth of the rows, and the step that follows.
        QCOMPARE(progressed.count(), 1002);
        QCOMPARE(progressed.at(1000).at(1).toULongLong(), kRows);
        QCOMPARE(progressed.last().at(0).value<JobStep>(), JobStep::Writing);
    }

    void outcomeLineHasColourOfTheRun_data() {
        // Qt Test calls outcomeLineHasColourOfTheRun once per row of this table. The column names
        // and types must match its QFETCH lines. The number chooses the inputs: 0 without
        // findings, 1 with findings, anything else empty lists that make the run fail.
        QTest::addColumn<int>("inputs");
        QTest::addColumn<QColor>("colour");
        QTest::addColumn<QString>("start");
        QTest::newRow("done without findings") << 0 << MyApp::successColor() << "Done: 2 suppliers";
        QTest::newRow("done with findings") << 1 << MyApp::warningColor() << "Done with ";
        QTest::newRow("failed") << 2 << MyApp::errorColor() << "The ";
    }

    void outcomeLineHasColourOfTheRun() {
        QFETCH(int, inputs);
        QFETCH(QColor, colour);
        QFETCH(QString, start);
        zarnik::test::TempDir data;
        if (inputs == 0) {
            zarnik::test::writeInputs(data.path(), zarnik::test::cleanSuppliers(),
                                      zarnik::test::cleanAccounts());
        } else if (inputs == 1) {
            zarnik::test::writeInputs(data.path(), zarnik::test::suppliersWithFindings(),
                                      zarnik::test::accountsWithFindings());
        } else {
            writeEmptyLists(data.path());
        }
        Window window(data.path());
        // Holds back the error text that the failing case sends to std::cerr, so it does not mix
        // with the test's own output.
        const CaptureStderr errors;
        pressAndWait(window);
        QVERIFY2(window.outcome->text().startsWith(start), qPrintable(window.outcome->text()));
        QCOMPARE(window.outcomeColour(), colour);
        const QImage icon = window.child<QLabel>("outcomeIcon")->pixmap().toImage();
        // Samples one point at the top centre, two pixels down, so the icon's shape must be
        // painted there in the colour of the outcome.
        QCOMPARE(icon.pixelColor(icon.width() / 2, 2), colour);
        // A failed run shows no findings either: its message stands in the outcome line alone.
        QCOMPARE(window.findingTexts().isEmpty(), inputs != 1);
    }

    void findingsAreGroupedInPlainWordsAndCopied() {
        zarnik::test::TempDir data;
        writeEmptyLists(data.path());
        Window window(data.path());
        window.page.setJob([](const JobFiles& paths, const JobProgress& /*progress*/) {
            return reportWithEveryFinding(paths.outputFile);
        });
        pressAndWait(window);
        // The 8 counts single findings, not the six groups. The bracket repeats the report's own
        // counts, so 4 rows may go with 3 supplier numbers.
        const QString outcome =
            q("Done with 8 findings: 4 suppliers written to " + (data / kOutput).string() +
              " (4 selected rows, 3 supplier numbers, 2 with IBAN/BIC).");
        QCOMPARE(window.outcome->text(), outcome);
        // As copied: each finding indented below its group's title.
        const QStringList expected = {
            "Suppliers without IBAN/BIC (2)",
            "  supplier 20031 has no IBAN/BIC",
            "  supplier 20101 has no IBAN/BIC",
            "Duplicate supplier numbers (1)",
            "  supplier 20045 is on more than one row",
            "Accounts listed twice (1)",
            "  supplier 20045 has the IBAN 'NL00 KNAB 0123 4567 89' twice: the account is used "
            "once, with the BIC 'KNAB KNABNL2H' of its first row, not 'KNABNL2H'",
            "Suppliers with more than two accounts (1)",
            "  supplier 20157 has 3 accounts: kept NL96ABNA1, NL97KNAB2 (the first two by BIC, as "
            "the import file allows two); left out NL51RABO3",
            "Bank details (2)",
            "  supplier 20045: IBAN NL00KNAB0123456789 fails its check digits",
            "  note: supplier 20157: BIC ABNADEFF is of DE, the IBAN of NL",
            "Input warnings (1)",
            "  'Leveranciers.xlsx' has the header 'Naam' twice",
        };
        // The view is compared without the two leading blanks, which belong to the copied text
        // only.
        QStringList shown = expected;
        for (auto& line : shown) {
            line = line.trimmed();
        }
        QCOMPARE(window.findingTexts(), shown);

        // The clipboard is shared with the tests before; emptied first, it can only match if the
        // button really copied. The copy is the outcome line, then the findings, with a line break
        // at the end.
        QApplication::clipboard()->clear();
        QTest::mouseClick(window.copyReport, Qt::LeftButton);
        QCOMPARE(QApplication::clipboard()->text(),
                 outcome + "\n" + expected.join(QLatin1Char('\n')) + "\n");
    }

    void outcomeTextReadsAsOneSentence() {
        JobReport one;
        one.outputFile = "/d/multipress.tsv";
        // All counts are 1, to bring out the singular in each part of the sentence.
        one.rowsSelected = one.rowsWritten = one.distinctSuppliers = one.suppliersWithAccounts = 1;
        JobReport found = one;
        found.duplicates = {"1"};
        // An outcome without a report is a failure. The file it carries selects the opening of the
        // sentence, and the message follows in its own words.
        const auto failed = [](JobFile file, std::string message) {
            return zarnik::gui::JobOutcome{std::nullopt, std::move(message), file, {}};
        };
        struct Case {
            const char* name;
            zarnik::gui::JobOutcome outcome;
            bool olderKept;
            QString text;
        };
        // clang-format off
        const std::vector<Case> cases = {
            // One of each is counted in the singular.
            {"one supplier", {one, {}, JobFile::None, {}}, false,
             "Done: 1 supplier written to /d/multipress.tsv (1 selected row, 1 supplier number, 1 with IBAN/BIC)."},
            {"one finding", {found, {}, JobFile::None, {}}, false,
             "Done with 1 finding: 1 supplier written to /d/multipress.tsv (1 selected row, 1 supplier number, 1 with IBAN/BIC)."},
            // A message that ends in a full stop gets no second one.
            {"output", failed(JobFile::Output, "output /d/multipress.tsv: disk full"), false,
             "The output file could not be written: output /d/multipress.tsv: disk full. No output was written."},
            {"no list", failed(JobFile::None, "Unhandled resolver for 'documents' folder in /h."), true,
             "The import failed: Unhandled resolver for 'documents' folder in /h. The older output was kept."},
        };
        // clang-format on
        for (const auto& c : cases) {
            // Called directly, without a window or a run. olderKept decides the closing sentence
            // of a failure; the two successes are the same text without it.
            QVERIFY2(zarnik::gui::outcomeText(c.outcome, c.olderKept) == c.text, c.name);
        }
    }

    void failureNamesTheListAndKeepsOlderOutput() {
        zarnik::test::TempDir data;
        zarnik::test::writeFile(data / kOutput, "older output\n");
        // Both lists have to exist, or the button stays disabled; what they hold does not matter
        // to the job set below, which throws at once.
        zarnik::test::writeFile(data / kSupplierList, "");
        zarnik::test::writeFile(data / kAccountList, "no workbook");
        Window window(data.path());
        const std::string message =
            "IBAN/BIC list " + (data / kAccountList).string() + ": has no column 'IBAN'";
        window.page.setJob(
            [&](const JobFiles& /*paths*/, const JobProgress& /*progress*/) -> JobReport {
                // The error names the list it is about. From that the window takes the opening
                // words of its message and knows which row to mark as not usable.
                throw JobError(JobFile::AccountList, message);
            });
        const CaptureStderr errors;
        pressAndWait(window);
        QCOMPARE(window.outcome->text(), q("The IBAN/BIC list could not be used: " + message +
                                           ". The older output was kept."));
        QCOMPARE(window.outcomeColour(), MyApp::errorColor());
        QCOMPARE(window.shown(JobFile::AccountList).second, QStringLiteral("cannot be used"));
        // The error stream gets the bare message after the program's name, without the words the
        // window puts around it.
        QCOMPARE(q(errors.text()), q("multipress-import-gui: error: " + message + "\n"));
        QVERIFY(!window.openFolder->isEnabled());

        // Showing the rows again (the window comes back to the front) keeps the mark while the
        // list is unchanged, and drops it once the list has changed.
        const auto refresh = [&] {
            // Two steps, because only a change of activation makes the window look at its files
            // again.
            QApplication::setActiveWindow(nullptr);
            activate(window);
        };
        refresh();
        QCOMPARE(window.shown(JobFile::AccountList).second, QStringLiteral("cannot be used"));
        zarnik::test::writeFile(data / kAccountList, "still no workbook");
        // Moves the time two seconds on, so that the change is visible even where the file system
        // keeps times too coarsely to tell two quick writes apart.
        fs::last_write_time(data / kAccountList,
                            fs::last_write_time(data / kAccountList) + std::chrono::seconds(2));
        refresh();
        QCOMPARE(window.shown(JobFile::AccountList).second, QStringLiteral("found"));

        // The real job on a supplier list that went missing after the rows were checked: the
        // press still runs and fails clearly, and the older file stays byte for byte.
        window.page.setJob(zarnik::gui::runWorker);
        zarnik::test::writeFile(data / kAccountList,
                                zarnik::test::accountWorkbook(zarnik::test::cleanAccounts()));
        zarnik::test::writeFile(data / kSupplierList, "");
        // The order matters: the window sees both lists and enables the button, and only then is
        // the supplier list removed. Refreshing after the removal would disable the button, and
        // the case of a list lost just before the press would not be reached.
        refresh();
        fs::remove(data / kSupplierList);
        pressAndWait(window);
        QCOMPARE(q(zarnik::test::readFile(data / kOutput)), QStringLiteral("older output\n"));
        const QString text = window.outcome->text();
        QVERIFY2(text.startsWith(q("The supplier list could not be used: supplier list " +
                                   (data / kSupplierList).string())) &&
                     text.endsWith(QStringLiteral(" The older output was kept.")),
                 qPrintable(text));
        QCOMPARE(window.shown(JobFile::SupplierList).second, QStringLiteral("missing"));
        // Rows of an earlier run must not stay beside a failure, where they could be taken for its
        // result.
        QCOMPARE(window.rows->model()->rowCount(), 0);

        // The failed run has also made the window notice the loss, so the button is disabled now.
        // The next part has to write the list again and refresh before it can press.
        QCOMPARE(window.page.processReason(),
                 QStringLiteral("The supplier list is missing: choose the supplier list."));

        // Without an older file there is nothing to keep.
        fs::remove(data / kOutput);
        zarnik::test::writeFile(data / kSupplierList, "no workbook");
        refresh();
        pressAndWait(window);
        QVERIFY2(window.outcome->text().endsWith(QStringLiteral(" No output was written.")),
                 qPrintable(window.outcome->text()));
    }

    void tableShowsTheRowsWritten() {
        zarnik::test::TempDir data;
        zarnik::test::writeInputs(data.path(), zarnik::test::suppliersWithFindings(),
                                  zarnik::test::accountsWithFindings());
        Window window(data.path());
        pressAndWait(window);

        const QAbstractItemModel& model = *window.rows->model();
        // The import format has 55 columns. Three rows are left of four suppliers, as 1003 carries
        // no mark.
        QCOMPARE(model.columnCount(), 55);
        QCOMPARE(model.rowCount(), 3);
        // The columns are found by their titles, so the checks do not depend on positions; -1
        // stays if a title does not occur.
        int zoekcode = -1;
        int iban1 = -1;
        for (int column = 0; column < model.columnCount(); ++column) {
            const QString header = model.headerData(column, Qt::Horizontal).toString();
            zoekcode = header == QStringLiteral("Zoekcode") ? column : zoekcode;
            iban1 = header == QStringLiteral("IBAN Nummer 1") ? column : iban1;
        }
        QVERIFY(zoekcode >= 0 && iban1 >= 0);
        const auto cell = [&model](int row, int column) {
            return model.data(model.index(row, column)).toString();
        };
        QCOMPARE(cell(0, zoekcode), QStringLiteral("1001"));
        QCOMPARE(cell(1, zoekcode), QStringLiteral("1002"));
        QCOMPARE(cell(1, iban1), QString());
        // Row 2 is supplier 1004, whose accounts are listed as INGB, ABNA, RABO. The first two by
        // BIC are used, so ABNA fills the first IBAN column although INGB is listed first and
        // marked as default.
        QCOMPARE(cell(2, iban1), q(zarnik::test::dutchIban("ABNA", "0000000002")));
        // The table holds the same lines as the file, in its order, header and all.
        QStringList lines;
        QStringList titles;
        for (int column = 0; column < model.columnCount(); ++column) {
            titles.append(model.headerData(column, Qt::Horizontal).toString());
        }
        lines.append(titles.join(QLatin1Char('\t')));
        for (int row = 0; row < model.rowCount(); ++row) {
            QStringList cells;
            for (int column = 0; column < model.columnCount(); ++column) {
                cells.append(cell(row, column));
            }
            lines.append(cells.join(QLatin1Char('\t')));
        }
        // The file is tab-separated, with a line break after every line including the last. The
        // comparison has to come before the clicks below, which reorder the rows of this same
        // model.
        QCOMPARE(lines.join(QLatin1Char('\n')) + QLatin1Char('\n'),
                 q(zarnik::test::readFile(data / kOutput)));

        // Clicks on a column's header sort by it, up and then down; the header row stays.
        QHeaderView& header = *window.rows->horizontalHeader();
        // With 55 columns the wanted one may lie outside the view, where a click would miss it, so
        // it is scrolled into view before its position is taken. The click lands 5 pixels inside
        // its left edge.
        window.rows->scrollTo(model.index(0, zoekcode));
        const QPoint onZoekcode(header.sectionViewportPosition(zoekcode) + 5, header.height() / 2);
        QTest::mouseClick(header.viewport(), Qt::LeftButton, {}, onZoekcode);
        QCOMPARE(cell(0, zoekcode), QStringLiteral("1001"));
        QTest::mouseClick(header.viewport(), Qt::LeftButton, {}, onZoekcode);
        QCOMPARE(cell(0, zoekcode), QStringLiteral("1004"));
        QVERIFY(header.isVisible());
        QCOMPARE(header.sectionResizeMode(0), QHeaderView::Interactive);
        // A maximum above 0 means there is something to scroll to: the columns keep their width
        // and are not squeezed into the window.
        QVERIFY(window.rows->horizontalScrollBar()->maximum() > 0);
    }

    void tableSortsNumbersByValue() {
        zarnik::test::TempDir data;
        writeEmptyLists(data.path());
        Window window(data.path());
        window.page.setJob([](const JobFiles& paths, const JobProgress& /*progress*/) {
            JobReport report;
            report.outputFile = paths.outputFile;
            report.header = {"Zoekcode"};
            // Chosen so that text order and number order differ: as text the result would be 1001,
            // 20045, 999.
            report.rows = {{"1001"}, {"999"}, {"20045"}};
            return report;
        });
        pressAndWait(window);
        window.rows->sortByColumn(0, Qt::AscendingOrder);
        const QAbstractItemModel& model = *window.rows->model();
        QStringList sorted;
        for (int row = 0; row < model.rowCount(); ++row) {
            sorted.append(model.data(model.index(row, 0)).toString());
        }
        QCOMPARE(sorted, QStringList({"999", "1001", "20045"}));
    }

    void openFolderShowsTheOutputsFolder() {
        zarnik::test::TempDir data;
        zarnik::test::writeInputs(data.path(), zarnik::test::cleanSuppliers(),
                                  zarnik::test::cleanAccounts());
        Window window(data.path());
        std::vector<QUrl> opened;
        // Replaces the call to the desktop, so no file manager opens during the test, and keeps
        // the address for comparison.
        window.page.setUrlOpener([&opened](const QUrl& url) {
            opened.push_back(url);
            return true;
        });
        QVERIFY(!window.openFolder->isEnabled());
        pressAndWait(window);
        QTest::mouseClick(window.openFolder, Qt::LeftButton);
        // One address only, and it is the folder of the output, not the file itself.
        QCOMPARE(opened, std::vector<QUrl>{QUrl::fromLocalFile(q(data.path()))});
    }

    void openFolderFailureIsShownWithThePath() {
        zarnik::test::TempDir data;
        zarnik::test::writeInputs(data.path(), zarnik::test::cleanSuppliers(),
                                  zarnik::test::cleanAccounts());
        Window window(data.path());
        window.page.setUrlOpener([](const QUrl& /*url*/) { return false; });
        pressAndWait(window);
        // Starts after the run, so the text it holds comes from the failed attempt to open the
        // folder.
        const CaptureStderr errors;
        QTest::mouseClick(window.openFolder, Qt::LeftButton);
        const QString expected = q("No file manager could open the folder " + data.path().string());
        QCOMPARE(window.step->text(), expected);
        // The path can be selected with the mouse, so the user can copy it and open the folder by
        // hand.
        QVERIFY(window.step->textInteractionFlags().testFlag(Qt::TextSelectableByMouse));
        QVERIFY(!errors.text().empty());
        // The next run starts without it.
        pressAndWait(window);
        QVERIFY(window.step->text().isEmpty());
    }

    void altAndTheUnderlinedLetterChoose() {
        zarnik::test::TempDir data;
        Window window(data.path());
        activate(window);
        std::vector<ScriptedDialogs::Call> calls;
        // Three cancels: the test is about which dialog opens, and the paths stay as they are. A
        // fourth dialog would find the queue empty.
        window.page.setFileDialogs(std::make_unique<ScriptedDialogs>(
            std::deque<std::optional<fs::path>>{std::nullopt, std::nullopt, std::nullopt}, calls));
        for (const auto key : {Qt::Key_S, Qt::Key_I, Qt::Key_O}) {
            QTest::keyClick(&window.page, key, Qt::AltModifier);
        }
        // animateClick presses the button a moment later.
        QTRY_COMPARE(calls.size(), std::size_t{3});
        QCOMPARE(calls[0].caption, QStringLiteral("Choose the supplier list"));
        QCOMPARE(calls[1].caption, QStringLiteral("Choose the IBAN/BIC list"));
        QCOMPARE(calls[2].save, true);
    }

    void enterRunsTheJob() {
        zarnik::test::TempDir data;
        zarnik::test::writeInputs(data.path(), zarnik::test::cleanSuppliers(),
                                  zarnik::test::cleanAccounts());
        Window window(data.path());
        activate(window);
        QSignalSpy finished(&window.page, &MyHomePage::runFinished);
        // From wherever the focus is, here the findings.
        window.findings->setFocus();
        // The key goes to the findings view itself, which could swallow it as a text widget; the
        // job must start all the same.
        QTest::keyClick(window.findings, Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 60000);
        QVERIFY(fs::exists(data / kOutput));
    }

    void tabVisitsEachControlOnceInReadingOrderWithVisibleFocus() {
        zarnik::test::TempDir data;
        zarnik::test::writeInputs(data.path(), zarnik::test::suppliersWithFindings(),
                                  zarnik::test::accountsWithFindings());
        Window window(data.path());
        // Naming the default path still counts as a choice. A disabled button takes no Tab, so
        // without this line the button would drop out of the expected round.
        window.page.setFile(JobFile::Output, data / kOutput);  // "Use the data folder" enabled
        activate(window);
        window.button->setFocus(Qt::TabFocusReason);
        // The run comes first because copying the report and opening the folder are disabled until
        // there is a result.
        pressAndWait(window);
        // The button had the focus before its run and has it again after.
        QCOMPARE(window.page.focusWidget(), window.button);
        const std::vector<QWidget*> expected = {
            window.row(JobFile::SupplierList)->chooseButton(),
            window.row(JobFile::AccountList)->chooseButton(),
            window.row(JobFile::Output)->chooseButton(),
            window.child<QPushButton>("dataFolderButton"),
            window.button,
            window.child<QPushButton>("checkButton"),
            window.copyReport,
            window.openFolder,
            window.child<QTextBrowser>("changesView"),
            window.findings,
            window.rows,
        };
        expected.front()->setFocus(Qt::TabFocusReason);
        std::vector<QWidget*> visited = {QApplication::focusWidget()};
        // Eleven stops need eleven presses to come back to the first, so visited ends up with
        // twelve entries. Each press goes to whatever has the focus then, as real keys would.
        for (std::size_t press = 1; press <= expected.size(); ++press) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            visited.push_back(QApplication::focusWidget());
        }
        // Round and back to the first: the table took one Tab, not one per cell.
        std::vector<QWidget*> round = expected;
        round.push_back(expected.front());
        QVERIFY(visited == round);

        // Each stop looks different with the focus than without it.
        for (QWidget* widget : expected) {
            // Events are handled after each change so that both pictures show the finished state.
            // The focus goes to the page and is then cleared from the widget, in case the page
            // does not take it.
            widget->setFocus(Qt::TabFocusReason);
            QCoreApplication::processEvents();
            const QImage focused = widget->grab().toImage();
            window.page.setFocus();
            widget->clearFocus();
            QCoreApplication::processEvents();
            QVERIFY2(focused != widget->grab().toImage(), widget->metaObject()->className());
        }
    }

    /// Every visible part within the content and at least its smallest size; no two of the
    /// window's controls overlap.
    static void checkNothingCutOffOrOverlapping(const Window& window) {
        // Positions are taken relative to the content widget, not the window, so parts that are
        // merely scrolled out of view still count as inside. A failed check leaves this helper
        // only, and the calling test goes on.
        const auto* content = window.child<QWidget>("content");
        const QRect area = content->rect();
        std::vector<std::pair<QRect, QWidget*>> controls;
        for (QWidget* widget : content->findChildren<QWidget*>()) {
            // What a scrolled area holds may lie outside it; the area itself may not.
            if (!widget->isVisible() || insideScrolledArea(widget, *content)) {
                continue;
            }
            const QRect place(widget->mapTo(content, QPoint(0, 0)), widget->size());
            const QString name = widget->objectName() + " " + widget->metaObject()->className();
            QVERIFY2(area.contains(place), qPrintable(name));
            // Only push buttons and file rows are compared with each other; labels and containers
            // are held to the area check alone.
            if (qobject_cast<QPushButton*>(widget) != nullptr || qobject_cast<FileRow*>(widget)) {
                QVERIFY2(widget->width() >= widget->minimumSizeHint().width(), qPrintable(name));
                // Each control is compared with those collected before it, which covers every pair
                // once. A pair where one holds the other, such as a file row and a button inside
                // it, may share space.
                for (const auto& [other, otherWidget] : controls) {
                    QVERIFY2(!other.intersects(place) || otherWidget->isAncestorOf(widget) ||
                                 widget->isAncestorOf(otherWidget),
                             qPrintable(name));
                }
                controls.emplace_back(place, widget);
            }
        }
    }

    void windowFitsTheScreenAndScrollsBelowItsSmallestSize() {
        zarnik::test::TempDir data;
        zarnik::test::writeInputs(data.path(), zarnik::test::suppliersWithFindings(),
                                  zarnik::test::accountsWithFindings());
        Window window(data.path());
        // At any scale factor: 1024x700, or the screen's available area when that is smaller.
        const QSize available = window.page.screen()->availableSize();
        QCOMPARE(window.page.size(), QSize(1024, 700).boundedTo(available));
        // Allows 20 pixels for the frame that the window system draws around the window.
        QVERIFY(window.page.frameGeometry().width() <= available.width() + 20);
        pressAndWait(window);
        const auto* scroll = window.child<QScrollArea>("scrollArea");
        struct Case {
            QSize size;
            bool scrolls;
        };
        for (const Case& c :
             {Case{{1024, 700}, false}, Case{{800, 500}, false}, Case{{640, 400}, true}}) {
            // Skipping the size is needed because the resize would not reach it and the wait below
            // would fail for the screen's sake, not the layout's.
            if (c.size.width() > available.width() || c.size.height() > available.height()) {
                continue;  // a screen too small at this scale factor for this size
            }
            window.page.resize(c.size);
            // A resize may take effect only after the window system has answered, so the size is
            // awaited before the layout is measured.
            QTRY_COMPARE(window.page.size(), c.size);
            QCoreApplication::processEvents();
            const QString name = QStringLiteral("%1x%2").arg(c.size.width()).arg(c.size.height());
            const auto* content = window.child<QWidget>("content");
            // 800x500 must still fit without a vertical bar, and 640x400 must bring one. Waiting
            // is needed here too, as the bar follows the new layout. The message gives the sizes
            // that decided it.
            QTRY_VERIFY2(scroll->verticalScrollBar()->isVisible() == c.scrolls,
                         qPrintable(name + QStringLiteral(": content %1x%2 in an area of %3x%4")
                                               .arg(content->width())
                                               .arg(content->height())
                                               .arg(scroll->width())
                                               .arg(scroll->height())));
            checkNothingCutOffOrOverlapping(window);
        }
    }

    void longPathsElideInTheMiddle() {
        zarnik::test::TempDir data;
        // A folder name of 200 characters stays within the usual limit of 255 and makes the path
        // too long for a window 800 wide.
        const fs::path deep = data / std::string(200, 'd') / "Leveranciers.xlsx";
        fs::create_directories(deep.parent_path());
        zarnik::test::writeFile(deep, "");
        Window window(data.path());
        window.page.setFile(JobFile::SupplierList, deep);
        window.page.resize(800, 500);
        QTRY_COMPARE(window.page.size(), QSize(800, 500));
        auto* view =
            window.row(JobFile::SupplierList)->findChild<QWidget*>(QStringLiteral("pathView"));
        QVERIFY(view != nullptr);
        QCOMPARE(view->toolTip(), q(deep));
        const QString shown = window.row(JobFile::SupplierList)->shownPath();
        // U+2026 is the ellipsis. With the file name whole at the end and the first five
        // characters of the path at the start, the cut can only be in between; the tooltip has the
        // full path.
        QVERIFY2(shown.contains(QChar(0x2026)), qPrintable(shown));
        QVERIFY2(shown.endsWith(QStringLiteral("Leveranciers.xlsx")), qPrintable(shown));
        QVERIFY2(shown.startsWith(q(data.path()).left(5)), qPrintable(shown));
    }

    void geometryIsRemembered() {
        zarnik::test::TempDir data;
        {
            Window window(data.path());
            // A size other than the usual 1024x700, so that the second window cannot pass by
            // opening at its default.
            window.page.resize(820, 560);
            QTRY_COMPARE(window.page.size(), QSize(820, 560));
            window.page.close();
        }
        const Window window(data.path());
        QCOMPARE(window.page.size(), QSize(820, 560));
    }

    void partsKeepTheirPlaceAcrossRuns() {
        zarnik::test::TempDir data;
        Window window(data.path());
        // Places are final only after the window has been shown and laid out.
        QTRY_VERIFY(window.page.isVisible());
        const auto before = placesOf(window);
        const CaptureStderr errors;
        writeEmptyLists(data.path());
        // Lets the window notice the new lists; until then the button is disabled, since it opened
        // on an empty folder.
        QApplication::setActiveWindow(&window.page);
        QTRY_VERIFY(window.button->isEnabled());
        pressAndWait(window);  // fails: empty lists
        QVERIFY(placesOf(window) == before);
        // The same window goes from never run to failed to done with findings. A longer message, a
        // full table or the progress bar coming and going must not push anything from its place.
        zarnik::test::writeInputs(data.path(), zarnik::test::suppliersWithFindings(),
                                  zarnik::test::accountsWithFindings());
        pressAndWait(window);
        QVERIFY(placesOf(window) == before);
    }

    void secondPressGivesSecondCompleteRun() {
        zarnik::test::TempDir data;
        zarnik::test::writeInputs(data.path(), zarnik::test::suppliersWithFindings(),
                                  zarnik::test::accountsWithFindings());
        Window window(data.path());
        pressAndWait(window);
        QCOMPARE(window.rows->model()->rowCount(), 3);

        // Only supplier 2001 stays: the second run must start afresh.
        auto changed = zarnik::test::cleanSuppliers();
        // Drops 2002, whose account stays in the other list. An account of a supplier that is not
        // imported is no finding, so the outcome is still the success colour.
        changed.pop_back();
        zarnik::test::writeInputs(data.path(), changed, zarnik::test::cleanAccounts());
        pressAndWait(window);
        QCOMPARE(window.rows->model()->rowCount(), 1);
        QCOMPARE(window.outcomeColour(), MyApp::successColor());
        QVERIFY(window.findingTexts().isEmpty());
        const std::string output = zarnik::test::readFile(data / kOutput);
        // Two line breaks: the header and one supplier. More would mean rows of the first run had
        // survived.
        QCOMPARE(std::count(output.begin(), output.end(), '\n'), 2);

        // No row marked: a failure like any other, and the file of the run before stays.
        changed.front().erase(zarnik::importer::LeverancierField::Import);
        zarnik::test::writeInputs(data.path(), changed, zarnik::test::cleanAccounts());
        const CaptureStderr errors;
        pressAndWait(window);
        QCOMPARE(window.rows->model()->rowCount(), 0);
        QCOMPARE(window.outcomeColour(), MyApp::errorColor());
        QCOMPARE(window.outcome->text(),
                 q("The supplier list could not be used: supplier list " +
                   (data / kSupplierList).string() +
                   ": no row is marked for import: the first column ('--import--') holds no x. "
                   "Put an x in the first column of each row of the supplier list that is to be "
                   "imported. The older output was kept."));
        // Compared with the second run's text, not the first's: a failed run leaves the latest
        // good file as it was.
        QCOMPARE(zarnik::test::readFile(data / kOutput), output);
    }

    // Each of the likeliest mistakes, through the real job: the error, what to do about it and
    // what became of the older output, in red.
    void mistakesSayWhatToDo() {
        const fs::path mistakes = zarnik::test::importInput("mistakes");
        const fs::path mixed = zarnik::test::importInput("mixed");
        // One pair of lists per mistake; the one that is not at fault comes from the mixed
        // examples. The advice is the end of the message, just before the words on the older
        // output.
        struct Case {
            fs::path suppliers;
            fs::path accounts;
            const char* advice;
        };
        // clang-format off
        const std::vector<Case> cases = {
            {mistakes / "marker-moved.csv", mixed / "ibanbic.csv",
             "Move the column F to the front of the supplier list, so that its x marks the rows to import."},
            {mistakes / "empty.csv", mixed / "ibanbic.csv",
             "The file is empty: choose the supplier list itself, or save it again from its program."},
            {mistakes / "damaged.xlsx", mixed / "ibanbic.csv",
             "This is not a readable xlsx workbook: damaged, or another kind of file saved with this name."},
            {mistakes / "workbook-named.csv", mixed / "ibanbic.csv",
             "This is an xlsx workbook saved with a .csv name: rename it to end in .xlsx."},
            {mixed / "leveranciers.csv", mistakes / "workbook-named.tsv",
             "This is an ods workbook saved with a .tsv name: rename it to end in .ods."},
            {mistakes / "old.xls", mixed / "ibanbic.csv",
             "Excel 97-2003 files are not read: save it as .xlsx, .ods or .csv."},
            {mistakes / "leveranciers", mixed / "ibanbic.csv",
             "The name has no extension, so its kind is unknown: the supplier list must be a .xlsx, .xlsm, .ods, .csv or .tsv file."},
            {mixed / "ibanbic.csv", mixed / "leveranciers.csv",
             "This looks like the IBAN/BIC list: are the two lists swapped?"},
            {mistakes / "second-sheet.xlsx", mixed / "ibanbic.csv",
             "The first sheet 'Overzicht' is read; the sheet 'Leveranciers' has the columns: move it to the front."},
            {mistakes / "title-row.csv", mixed / "ibanbic.csv",
             "Row 2 holds the column headers; the first row must: delete the rows above it."},
            {mistakes / "case.csv", mixed / "ibanbic.csv",
             "Column C 'naam' differs only in case from 'Naam': rename it."},
            {mistakes / "not-a-list.csv", mixed / "ibanbic.csv",
             "This does not look like a supplier list: 19 of the 19 columns the job reads are missing, for example 'Leverancier', 'Naam', 'Bankrek.nummer'."},
        };
        // clang-format on
        zarnik::test::TempDir data;
        zarnik::test::writeFile(data / kOutput, "older output\n");
        for (const Case& c : cases) {
            QSettings settings;
            // The paths are put into the settings before the window opens, which then takes them
            // up as remembered choices. Each round overwrites both, so nothing carries over from
            // the mistake before.
            settings.setValue(QStringLiteral("files/supplierList"), q(c.suppliers.string()));
            settings.setValue(QStringLiteral("files/accountList"), q(c.accounts.string()));
            Window window(data.path());
            const CaptureStderr errors;
            pressAndWait(window);
            const QString text = window.outcome->text();
            // Only the end is compared; the path and details in front differ from case to case.
            QVERIFY2(text.endsWith(q(std::string(" ") + c.advice) +
                                   QStringLiteral(" The older output was kept.")),
                     qPrintable(text));
            QCOMPARE(window.outcomeColour(), MyApp::errorColor());
            QCOMPARE(zarnik::test::readFile(data / kOutput), std::string("older output\n"));
        }
        // A folder chosen as a list is no file to run the job on: the window says so before.
        {
            QSettings settings;
            settings.setValue(QStringLiteral("files/supplierList"), q(mistakes.string()));
            Window window(data.path());
            QVERIFY(!window.button->isEnabled());
            QCOMPARE(window.page.processReason(),
                     QStringLiteral("The supplier list is not a file: choose the supplier list itself."));
            // Puts a real file back for the window below. The account list is still the one from
            // the last case above.
            settings.setValue(QStringLiteral("files/supplierList"),
                              q((mistakes / "not-a-list.csv").string()));
        }
        // The report names every missing column, which the error line cannot.
        QApplication::clipboard()->clear();
        Window window(data.path());
        pressAndWait(window);
        QTest::mouseClick(window.copyReport, Qt::LeftButton);
        QVERIFY2(QApplication::clipboard()->text().contains(
                     QStringLiteral("\nThe 19 missing columns: 'Leverancier', 'Naam', ")),
                 qPrintable(QApplication::clipboard()->text()));
    }

    // A long failure is shown whole, wrapped, at the window's usual size and at a small one:
    // no part of it hides behind the window's edge or in a tooltip.
    void longFailureIsReadableWhole() {
        zarnik::test::TempDir data;
        zarnik::test::writeFile(data / kOutput, "older output\n");
        QSettings settings;
        settings.setValue(QStringLiteral("files/supplierList"),
                          q(zarnik::test::importInput("mistakes/not-a-list.csv").string()));
        settings.setValue(QStringLiteral("files/accountList"),
                          q(zarnik::test::importInput("mixed/ibanbic.csv").string()));
        Window window(data.path());
        // The job runs anew at each size, so the message is also laid out afresh and not just
        // rewrapped.
        for (const QSize size : {QSize(1024, 700), QSize(800, 500)}) {
            window.page.resize(size);
            const CaptureStderr errors;
            pressAndWait(window);
            QApplication::processEvents();
            const QString text = window.outcome->text();
            QVERIFY(text.endsWith(QStringLiteral("The older output was kept.")));
            // An empty tooltip shows that the label itself is meant to hold the text and nothing
            // was moved there.
            QVERIFY(window.outcome->toolTip().isEmpty());
            // The label is as high as its wrapped text needs at its width.
            QVERIFY2(
                window.outcome->height() >= window.outcome->heightForWidth(window.outcome->width()),
                qPrintable(QStringLiteral("%1 < %2")
                               .arg(window.outcome->height())
                               .arg(window.outcome->heightForWidth(window.outcome->width()))));
            // Its whole width lies inside the window.
            const QPoint right =
                window.outcome->mapTo(&window.page, QPoint(window.outcome->width(), 0));
            QVERIFY(right.x() <= window.page.width());
            // Either all of it is in view, or the area scrolls to the rest.
            const auto* area = window.child<QScrollArea>("outcomeArea");
            // A label taller than its area is fine only if the scroll bar has a range; with a
            // maximum of 0 the rest would be out of reach.
            QVERIFY(window.outcome->height() <= area->viewport()->height() ||
                    area->verticalScrollBar()->maximum() > 0);
            const QString folder = qEnvironmentVariable("ZARNIK_FAILURE_SHOTS");
            // Pictures are an extra for looking at by eye: without the variable set, the checks
            // above are the whole test.
            if (!folder.isEmpty()) {
                QVERIFY(window.page.grab().save(
                    folder +
                    QStringLiteral("/failure-%1x%2.png").arg(size.width()).arg(size.height())));
            }
        }
    }

    void dataFolderEndingInSeparatorGivesSamePaths() {
        zarnik::test::TempDir data;
        const JobFiles expected{data / kSupplierList, data / kAccountList, data / kOutput};
        // The trailing separator must add no second one and no empty part to the three paths, both
        // in JobFiles and in a window opened on such a folder.
        for (const std::string suffix : {"", "/"}) {
            const auto paths = JobFiles::inFolder(data.path().string() + suffix);
            QVERIFY2(paths == expected, suffix.c_str());
        }
        const Window window(fs::path(data.path().string() + "/"));
        QCOMPARE(window.shown(JobFile::Output).first, q(data / kOutput));
    }

    void checkShowsTheChangesAndMarksTheRowsWithoutWriting() {
        zarnik::test::TempDir data;
        zarnik::test::writeInputs(data.path(), zarnik::test::cleanSuppliers(),
                                  zarnik::test::cleanAccounts());
        Window window(data.path());
        auto* check = window.child<QPushButton>("checkButton");
        auto* changes = window.child<QTextBrowser>("changesView");
        // The first run writes the file that the check is later compared with. With nothing
        // earlier to compare, the view says so and lists no supplier.
        pressAndWait(window);
        QCOMPARE(changes->toPlainText(),
                 QStringLiteral("no earlier multipress.tsv: every supplier is new"));
        const std::string first = zarnik::test::readFile(data / kOutput);

        // The IBAN of 2002 changes, and 2003 is new.
        auto suppliers = zarnik::test::cleanSuppliers();
        suppliers.push_back({{zarnik::importer::LeverancierField::Import, "x"},
                             {zarnik::importer::LeverancierField::Leverancier, "2003"},
                             {zarnik::importer::LeverancierField::Naam, "Nieuw BV"}});
        auto accounts = zarnik::test::cleanAccounts();
        const std::string newIban = zarnik::test::dutchIban("INGB", "0000000043");
        // Index 1 is supplier 2002 in cleanAccounts. Its IBAN goes from NL85INGB0000000042 to
        // NL58INGB0000000043, valid both times, so the change is what gets reported and not a
        // broken number.
        accounts[1][zarnik::importer::IbanBicField::IBAN] = newIban;
        zarnik::test::writeInputs(data.path(), suppliers, accounts);
        const auto written = fs::last_write_time(data / kOutput);

        QSignalSpy finished(&window.page, &MyHomePage::runFinished);
        // pressAndWait would click process and write the file, so the click and the wait are
        // spelled out here for the check button.
        QTest::mouseClick(check, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 60000);
        // Nothing written or kept.
        QCOMPARE(zarnik::test::readFile(data / kOutput), first);
        // The time is compared besides the text, as writing the same content again would go
        // unnoticed otherwise.
        QCOMPARE(fs::last_write_time(data / kOutput), written);
        QVERIFY(!fs::exists(data / "multipress.previous.tsv"));
        QVERIFY(window.outcome->text().startsWith(QStringLiteral("Checked")));
        QVERIFY(window.outcome->text().contains(QStringLiteral("would be written to")));

        // The bank account stands first, in words that cannot be missed.
        const QString bankLine =
            q("supplier 2002 (Lijm en Zo): IBAN '" + zarnik::test::dutchIban("INGB", "0000000042") +
              "' -> '" + newIban + "'");
        const QStringList shown = changes->toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // Four lines: the warning, the changed account, the title for added suppliers and the one
        // added. 2001 is unchanged and not mentioned.
        QVERIFY2(shown.size() == 4, qPrintable(shown.join(QLatin1Char('|'))));
        QVERIFY(shown[0].contains(QStringLiteral("1 bank account changed: confirm")));
        QCOMPARE(shown[1], bankLine);
        QCOMPARE(shown[2], QStringLiteral("Suppliers added (1)"));
        QCOMPARE(shown[3], QStringLiteral("supplier 2003 (Nieuw BV)"));

        // The rows: a word beside the number and a colour behind the row.
        const QAbstractItemModel& model = *window.rows->model();
        QCOMPARE(model.headerData(0, Qt::Vertical).toString(), QStringLiteral("1"));
        QCOMPARE(model.headerData(1, Qt::Vertical).toString(),
                 QStringLiteral("2 BANK ACCOUNT CHANGED"));
        QCOMPARE(model.headerData(2, Qt::Vertical).toString(), QStringLiteral("3 new"));
        // An unchanged row has no background of its own, so colour alone sets the changed ones
        // apart. Columns 0 and 5 are sampled to show that the colour is not tied to the first
        // cell.
        QVERIFY(!model.data(model.index(0, 0), Qt::BackgroundRole).isValid());
        QCOMPARE(model.data(model.index(1, 0), Qt::BackgroundRole).value<QColor>(),
                 zarnik::gui::markColour(zarnik::gui::RowMark::BankAccountChanged));
        QCOMPARE(model.data(model.index(2, 5), Qt::BackgroundRole).value<QColor>(),
                 zarnik::gui::markColour(zarnik::gui::RowMark::Added));

        // The report on the clipboard holds the changes.
        QTest::mouseClick(window.copyReport, Qt::LeftButton);
        const QString report = QApplication::clipboard()->text();
        QVERIFY(report.contains(QStringLiteral(
            "since the last file: 1 added, 0 removed, 0 changed, 1 bank account changed\n"
            "  bank account changed: ") + bankLine + QStringLiteral("\n  added: supplier 2003")));

        // "process" then writes, and keeps the file it replaces.
        pressAndWait(window);
        // The file kept is the one of the first run, which confirms that the check in between
        // replaced nothing.
        QCOMPARE(zarnik::test::readFile(data / "multipress.previous.tsv"), first);
        QVERIFY(window.outcome->text().startsWith(QStringLiteral("Done")));
    }

    // Writes the pictures of the window for the documentation: after a run on the example data,
    // after a run on it with a changed IBAN, and after a run on it with a broken IBAN/BIC list.
    void screenshots() {
        const QString folder = qEnvironmentVariable("ZARNIK_SCREENSHOTS");
        // Skipped, not passed, in an ordinary run, so the result shows that no pictures were
        // taken.
        if (folder.isEmpty()) {
            QSKIP("set ZARNIK_SCREENSHOTS to the folder of the pictures to take them");
        }
        zarnik::test::TempDir work;
        const fs::path data = work / "data";
        fs::create_directory(data);
        // Works on a copy, because the runs write an output and a list is overwritten further
        // down; the examples in the source folder stay untouched.
        fs::copy(fs::path(zarnik::test::kSourceDir) / "examples/data", data,
                 fs::copy_options::recursive);
        Window window(data);
        pressAndWait(window);
        QCOMPARE(window.outcomeColour(), MyApp::warningColor());
        QVERIFY(window.page.grab().save(folder + "/screenshot.png"));
        // The smallest size at which nothing scrolls, taken only when asked for.
        if (qEnvironmentVariableIsSet("ZARNIK_SCREENSHOT_SMALLEST")) {
            window.page.resize(MyHomePage::smallestUnscrolled());
            QTRY_COMPARE(window.page.size(), MyHomePage::smallestUnscrolled());
            QVERIFY(window.page.grab().save(folder + "/screenshot-800x500.png"));
            // Back to the usual size, so the later pictures match the first.
            window.page.resize(1024, 700);
        }

        // The same accounts as a list of text with one IBAN changed.
        std::string accounts = zarnik::test::readFile(
            fs::path(zarnik::test::kSourceDir) / "examples/data-csv/2022-08-30/IBAN en BIC leveranciers.csv");
        const std::string oldIban = "NL68KNAB3297215697";
        // The example list must contain the old IBAN: if find fails, replace throws
        // std::out_of_range and the test ends there.
        accounts.replace(accounts.find(oldIban), oldIban.size(), "NL02KNAB0123456789");
        window.page.setFile(JobFile::AccountList,
                            zarnik::test::writeFile(work / "ibanbic.csv", accounts));
        pressAndWait(window);
        QVERIFY(window.page.grab().save(folder + "/screenshot-changes.png"));
        // Returns to the lists in the data folder. Otherwise the next run would still read the
        // text list, and the workbook broken below would have no effect.
        window.page.useDataFolder();

        zarnik::test::writeFile(data / kAccountList, "not a workbook");
        const CaptureStderr errors;
        pressAndWait(window);
        QCOMPARE(window.outcomeColour(), MyApp::errorColor());
        QVERIFY(window.page.grab().save(folder + "/screenshot-failed.png"));
    }
};

int main(int argc, char* argv[]) {
    // HOME is set before Qt starts, so that neither Qt nor the standard locations, which the
    // first press fixes for the whole process, see the real home folder; the settings live
    // below it too.
    const zarnik::test::TempDir home;
    qputenv("HOME", QFile::encodeName(q(home.path().string())));
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("zarnik-test"));
    // Comes before the first QSettings object is made, since a path set later does not reach
    // objects that exist already. From here on init clears only settings below the temporary home.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, q(home / "settings"));
    MainWindowTest test(home.path());
    // The result is the number of failed tests, so the program's exit code is 0 only if none
    // failed.
    return QTest::qExec(&test, argc, argv);
}
#include "MainWindowTest.moc"
