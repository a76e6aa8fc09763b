#include "JobRunner.h"
#include "MyApp.h"
#include "MyHomePage.h"
#include "TempDir.h"
#include "ZipBuilder.h"

#include "zarnik/importer/IbanBicField.h"
#include "zarnik/importer/LeverancierField.h"
#include "zarnik/importer/MultipressField.h"
#include "zarnik/test/TestPaths.h"

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QStyle>
#include <QtTest>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace fs = std::filesystem;
using zarnik::gui::MyApp;
using zarnik::gui::MyHomePage;
using zarnik::importer::IbanBicField;
using zarnik::importer::LeverancierField;
using zarnik::importer::MultipressField;

namespace {

using Row = std::vector<std::string>;

const fs::path kSupplierList =
    "2022-08-30/Leveranciers adressenlijst 25 augustus 1ste controle naloop Plomet.xlsx";
const fs::path kAccountList = "2022-08-30/IBAN en BIC leveranciers.xlsx";
const fs::path kOutput = "multipress.tsv";

QString q(const std::string& text) { return QString::fromStdString(text); }

std::string columnName(std::size_t index) {
    std::string name;
    for (std::size_t n = index + 1; n > 0; n = (n - 1) / 26) {
        name.insert(name.begin(), static_cast<char>('A' + (n - 1) % 26));
    }
    return name;
}

std::string escapeXml(std::string_view text) {
    std::string escaped;
    for (const char c : text) {
        switch (c) {
            case '&':
                escaped += "&amp;";
                break;
            case '<':
                escaped += "&lt;";
                break;
            case '>':
                escaped += "&gt;";
                break;
            default:
                escaped += c;
        }
    }
    return escaped;
}

/// A one-sheet workbook with inline text cells; empty texts leave their cell out.
std::string workbook(const std::vector<Row>& rows) {
    std::string sheet =
        R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>)";
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const auto rowNumber = std::to_string(r + 1);
        sheet += "<row r=\"" + rowNumber + "\">";
        for (std::size_t c = 0; c < rows[r].size(); ++c) {
            if (!rows[r][c].empty()) {
                sheet += "<c r=\"" + columnName(c) + rowNumber + "\" t=\"inlineStr\"><is><t>" +
                         escapeXml(rows[r][c]) + "</t></is></c>";
            }
        }
        sheet += "</row>";
    }
    sheet += "</sheetData></worksheet>";
    return zarnik::test::makeZip({
        {"[Content_Types].xml",
         R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
         R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
         R"(<Default Extension="xml" ContentType="application/xml"/>)"
         R"(<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>)"
         R"(<Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>)"
         R"(</Types>)"},
        {"xl/workbook.xml",
         R"(<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main")"
         R"( xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)"
         R"(<sheets><sheet name="Blad1" sheetId="1" r:id="rId1"/></sheets></workbook>)"},
        {"xl/_rels/workbook.xml.rels",
         R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
         R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/>)"
         R"(</Relationships>)"},
        {"xl/worksheets/sheet1.xml", sheet},
    });
}

/// The header row followed by one row per map, each cell under its field's header.
template <class Field>
std::vector<Row> table(const std::vector<std::map<Field, std::string>>& records) {
    const auto fields = zarnik::importer::allFields<Field>();
    std::vector<Row> rows(1);
    for (const auto field : fields) {
        rows.front().emplace_back(zarnik::importer::headerText(field));
    }
    for (const auto& record : records) {
        Row& row = rows.emplace_back();
        for (const auto field : fields) {
            const auto found = record.find(field);
            row.push_back(found == record.end() ? "" : found->second);
        }
    }
    return rows;
}

using L = LeverancierField;
using I = IbanBicField;
using M = MultipressField;

std::vector<std::map<L, std::string>> suppliers() {
    return {
        {{L::Import, "x"},
         {L::Leverancier, "1001"},
         {L::Naam, "Drukkerij Noord"},
         {L::Adres, "Kade 1"},
         {L::Woonplaats, "Groningen"}},
        {{L::Import, "X"},
         {L::Leverancier, "1002"},
         {L::Naam, "Papier & Co"},
         {L::Adres, "Markt 2"}},
        {{L::Leverancier, "1003"}, {L::Naam, "Niet geselecteerd"}},
        {{L::Import, "xx"}, {L::Leverancier, "1004"}, {L::Naam, "Inkt BV"}},
    };
}

std::vector<std::map<I, std::string>> accounts() {
    return {
        {{I::Leverancier, "1001"},
         {I::Volgnummer_rekening, "1"},
         {I::BIC, "RABO RABONL2U"},
         {I::IBAN, "NL01RABO0123456789"},
         {I::Default_rekening, "J"}},
        {{I::Leverancier, "1004"},
         {I::Volgnummer_rekening, "1"},
         {I::BIC, "INGB INGBNL2A"},
         {I::IBAN, "NL02INGB0000000001"},
         {I::Default_rekening, "J"}},
        {{I::Leverancier, "1004"},
         {I::Volgnummer_rekening, "2"},
         {I::BIC, "ABNA ABNANL2A"},
         {I::IBAN, "NL03ABNA0000000002"},
         {I::Default_rekening, "N"}},
        {{I::Leverancier, "1004"},
         {I::Volgnummer_rekening, "3"},
         {I::BIC, "RABO RABONL2U"},
         {I::IBAN, "NL04RABO0000000003"},
         {I::Default_rekening, "N"}},
        {{I::Leverancier, "1003"},
         {I::Volgnummer_rekening, "1"},
         {I::BIC, "RABO RABONL2U"},
         {I::IBAN, "NL05RABO0000000004"},
         {I::Default_rekening, "J"}},
    };
}

/// One line of the import file: the given fields, every other one empty.
std::string outputLine(const std::map<M, std::string>& values) {
    std::string line;
    for (const auto field : zarnik::importer::allFields<M>()) {
        if (field != M::Adres) {
            line += '\t';
        }
        if (const auto found = values.find(field); found != values.end()) {
            line += found->second;
        }
    }
    return line + '\n';
}

std::string expectedOutput() {
    return zarnik::importer::MultipressFieldExtension::header() + '\n' +
           outputLine({{M::Adres, "Kade 1"},
                       {M::BIC_Code_1, "RABONL2U"},
                       {M::IBAN_Nummer_1, "NL01RABO0123456789"},
                       {M::Leverancier, "Drukkerij Noord"},
                       {M::Plaats, "Groningen"},
                       {M::Zoekcode, "1001"}}) +
           outputLine(
               {{M::Adres, "Markt 2"}, {M::Leverancier, "Papier & Co"}, {M::Zoekcode, "1002"}}) +
           // Accounts in BIC order: ABNA, INGB; the third is only reported.
           outputLine({{M::BIC_Code_1, "ABNANL2A"},
                       {M::BIC_Code_2, "INGBNL2A"},
                       {M::IBAN_Nummer_1, "NL03ABNA0000000002"},
                       {M::IBAN_Nummer_2, "NL02INGB0000000001"},
                       {M::Leverancier, "Inkt BV"},
                       {M::Zoekcode, "1004"}});
}

void writeInputs(const fs::path& dataFolder,
                 const std::vector<std::map<L, std::string>>& supplierRows) {
    zarnik::test::writeFile(dataFolder / kSupplierList, workbook(table(supplierRows)));
    zarnik::test::writeFile(dataFolder / kAccountList, workbook(table(accounts())));
}

/// Replaces std::cerr's buffer while alive.
class CaptureStderr {
public:
    CaptureStderr() : previous_(std::cerr.rdbuf(captured_.rdbuf())) {}
    ~CaptureStderr() { std::cerr.rdbuf(previous_); }
    CaptureStderr(const CaptureStderr&) = delete;
    CaptureStderr& operator=(const CaptureStderr&) = delete;
    [[nodiscard]] std::string text() const { return captured_.str(); }

private:
    std::ostringstream captured_;
    std::streambuf* previous_;
};

}  // namespace

class MainWindowTest : public QObject {
    Q_OBJECT

public:
    explicit MainWindowTest(fs::path home) : home_(std::move(home)) {}

private:
    /// The window of one application root over dataFolder, shown.
    struct Window {
        explicit Window(const fs::path& dataFolder)
            : app(*qApp, dataFolder),
              page(app.homePage()),
              button(page.findChild<QPushButton*>(QStringLiteral("processButton"))),
              busy(page.findChild<QProgressBar*>(QStringLiteral("busyIndicator"))),
              outcome(page.findChild<QLabel*>(QStringLiteral("outcomeLabel"))),
              diagnostics(page.findChild<QPlainTextEdit*>(QStringLiteral("diagnosticsView"))) {
            app.show();
        }
        MyApp app;
        MyHomePage& page;
        QPushButton* button;
        QProgressBar* busy;
        QLabel* outcome;
        QPlainTextEdit* diagnostics;
    };

    /// Presses "process" and waits until the run has ended and the button is back.
    static void pressAndWait(Window& window) {
        QSignalSpy finished(&window.page, &MyHomePage::runFinished);
        QTest::mouseClick(window.button, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 60000);
        QVERIFY(window.button->isEnabled());
        QVERIFY(window.busy->isHidden());
    }

    static bool showsError(const QLabel& label) {
        return label.palette().color(QPalette::WindowText) == MyApp::errorColor();
    }

    /// A label neither in the error colour nor in the default text colour.
    static bool showsWarning(const QLabel& label) {
        const QColor colour = label.palette().color(QPalette::WindowText);
        return colour != MyApp::errorColor() && colour != QPalette().color(QPalette::WindowText);
    }

    /// HOME of the whole process.
    fs::path home_;

private slots:
    void init() {
        fs::create_directories(home_ / "Documents");
        fs::create_directories(home_ / "Downloads");
    }

    // Must run before any other press of the process: the first press fixes the standard
    // locations for good.
    void pressWithoutUserFoldersShowsErrorAndLaterRunsWork() {
        fs::remove(home_ / "Documents");
        fs::remove(home_ / "Downloads");
        zarnik::test::TempDir data;
        Window window(data.path());
        const CaptureStderr errors;
        pressAndWait(window);
        const std::string message = "Unhandled resolver for 'documents' folder in " +
                                    home_.string() +
                                    ". - create the folders Documents and Downloads in HOME, or "
                                    "set HOME";
        QCOMPARE(window.outcome->text(), q("Import failed: " + message));
        QVERIFY(showsError(*window.outcome));
        QCOMPARE(q(errors.text()), q("multipress-import-gui: error: " + message + "\n"));

        init();
        writeInputs(data.path(), suppliers());
        pressAndWait(window);
        QVERIFY(!showsError(*window.outcome));
        QVERIFY(fs::exists(data / kOutput));
    }

    void windowShowsTitleBarAndButtonInLightTheme() {
        // A dark system palette must not reach the window.
        QPalette dark;
        dark.setColor(QPalette::Window, Qt::black);
        dark.setColor(QPalette::WindowText, Qt::white);
        QApplication::setPalette(dark);
        zarnik::test::TempDir data;
        const Window window(data.path());

        QCOMPARE(window.page.windowTitle(),
                 QStringLiteral("Zarnik - multipress leveranciers import"));
        const auto* bar = window.page.findChild<QWidget*>(QStringLiteral("titleBar"));
        const auto* title = window.page.findChild<QLabel*>(QStringLiteral("titleLabel"));
        QVERIFY(bar != nullptr && title != nullptr);
        QCOMPARE(title->text(), QStringLiteral("Zarnik - multipress leveranciers import"));
        QCOMPARE(bar->palette().color(QPalette::Window), QColor(QStringLiteral("#2196F3")));
        QCOMPARE(title->palette().color(QPalette::WindowText), QColor(Qt::white));
        QVERIFY(window.page.palette().color(QPalette::Window).lightness() > 200);
        QCOMPARE(QApplication::palette().color(QPalette::Highlight),
                 QColor(QStringLiteral("#2196F3")));
        QCOMPARE(QApplication::style()->name(), QStringLiteral("fusion"));

        QVERIFY(window.button != nullptr);
        QCOMPARE(window.button->text(), QStringLiteral("process"));
        QVERIFY(window.button->isEnabled());
        QVERIFY(window.busy->isHidden());
        QVERIFY(window.outcome->text().isEmpty());
        // Centred across: the button's middle is the page's middle.
        QTRY_VERIFY(window.page.isVisible());
        QCOMPARE(window.button->geometry().center().x(), window.page.rect().center().x());
    }

    void pressRunsJobAndShowsOutcome() {
        zarnik::test::TempDir data;
        writeInputs(data.path(), suppliers());
        Window window(data.path());
        QSignalSpy finished(&window.page, &MyHomePage::runFinished);

        QTest::mouseClick(window.button, Qt::LeftButton);
        // The end of the run is only reported through the event loop, so it is still busy here.
        QVERIFY(!window.button->isEnabled());
        QVERIFY(window.busy->isVisible());
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 60000);
        QVERIFY(window.button->isEnabled());
        QVERIFY(window.busy->isHidden());

        QCOMPARE(q(zarnik::test::readFile(data / kOutput)), q(expectedOutput()));
        QCOMPARE(window.outcome->text(), q("3 suppliers written to " + (data / kOutput).string()));
        QVERIFY(!showsError(*window.outcome));
        // The rest of the job's summary: counts, lists and the bank-detail findings.
        QCOMPARE(window.diagnostics->toPlainText(),
                 QStringLiteral("3 rows selected: 3 supplier numbers, 2 with IBAN/BIC\n"
                                "1 supplier without IBAN/BIC: 1002\n"
                                "supplier 1004 has 3 accounts: kept NL03ABNA0000000002, "
                                "NL02INGB0000000001; left out NL04RABO0000000003\n"
                                "bank detail error: supplier 1001: IBAN NL01RABO0123456789 fails "
                                "its check digits\n"
                                "bank detail error: supplier 1004: IBAN NL03ABNA0000000002 fails "
                                "its check digits\n"
                                "bank detail error: supplier 1004: IBAN NL02INGB0000000001 fails "
                                "its check digits"));
        QVERIFY(window.diagnostics->isVisible());
    }

    void secondPressGivesSecondCompleteRun() {
        zarnik::test::TempDir data;
        writeInputs(data.path(), suppliers());
        Window window(data.path());
        pressAndWait(window);

        // Only supplier 1002 stays selected, twice: the second run must start afresh.
        auto changed = suppliers();
        changed[0][L::Import] = "";
        changed[3][L::Import] = "";
        changed.push_back(changed[1]);
        writeInputs(data.path(), changed);
        pressAndWait(window);

        const std::string line = outputLine(
            {{M::Adres, "Markt 2"}, {M::Leverancier, "Papier & Co"}, {M::Zoekcode, "1002"}});
        QCOMPARE(q(zarnik::test::readFile(data / kOutput)),
                 q(zarnik::importer::MultipressFieldExtension::header() + '\n' + line + line));
        QCOMPARE(window.outcome->text(), q("2 suppliers written to " + (data / kOutput).string()));
        QCOMPARE(window.diagnostics->toPlainText(),
                 QStringLiteral("2 rows selected: 1 supplier number, 0 with IBAN/BIC\n"
                                "1 supplier without IBAN/BIC: 1002\n"
                                "1 supplier number on more than one row: 1002"));
        QVERIFY(!showsWarning(*window.outcome));

        // No row marked any more: the header line alone is written, and the window warns.
        for (auto& row : changed) {
            row[L::Import] = "";
        }
        writeInputs(data.path(), changed);
        pressAndWait(window);
        QCOMPARE(q(zarnik::test::readFile(data / kOutput)),
                 q(zarnik::importer::MultipressFieldExtension::header() + '\n'));
        QCOMPARE(window.outcome->text(), q("0 suppliers written to " + (data / kOutput).string()));
        QVERIFY(showsWarning(*window.outcome));
        QCOMPARE(window.diagnostics->toPlainText(),
                 q("0 rows selected: 0 supplier numbers, 0 with IBAN/BIC\nwarning: no row of " +
                   (data / kSupplierList).string() + " has an x in its first column"));
    }

    void missingInputShowsErrorAndKeepsOlderOutput() {
        zarnik::test::TempDir data;
        zarnik::test::writeFile(data / kAccountList, workbook(table(accounts())));
        zarnik::test::writeFile(data / kOutput, "older output\n");
        Window window(data.path());
        const CaptureStderr errors;
        pressAndWait(window);

        QCOMPARE(q(zarnik::test::readFile(data / kOutput)), QStringLiteral("older output\n"));
        QVERIFY(showsError(*window.outcome));
        const QString text = window.outcome->text();
        QVERIFY2(text.startsWith(QStringLiteral("Import failed: ")) &&
                     text.contains(QStringLiteral("Leveranciers adressenlijst")),
                 qPrintable(text));
        const QString message = text.mid(QStringLiteral("Import failed: ").size());
        QCOMPARE(q(errors.text()),
                 QStringLiteral("multipress-import-gui: error: ") + message + "\n");

        // The window stays usable: once the input is there, the next press succeeds.
        writeInputs(data.path(), suppliers());
        pressAndWait(window);
        QVERIFY(!showsError(*window.outcome));
        QCOMPARE(q(zarnik::test::readFile(data / kOutput)), q(expectedOutput()));
    }

    void dataFolderEndingInSeparatorGivesSamePaths() {
        zarnik::test::TempDir data;
        const zarnik::gui::JobPaths expected{data / kSupplierList, data / kAccountList,
                                             data / kOutput};
        for (const std::string suffix : {"", "/"}) {
            const auto paths = zarnik::gui::composeJobPaths(data.path().string() + suffix);
            QVERIFY2(paths == expected, suffix.c_str());
        }

        writeInputs(data.path(), suppliers());
        Window window(data.path().string() + "/");
        pressAndWait(window);
        QCOMPARE(window.outcome->text(), q("3 suppliers written to " + (data / kOutput).string()));
    }

    // Writes the picture of the window for the documentation, after a run on the example data.
    void screenshotAfterExampleRun() {
        const QString screenshot = qEnvironmentVariable("ZARNIK_SCREENSHOT");
        if (screenshot.isEmpty()) {
            QSKIP("set ZARNIK_SCREENSHOT to the picture's file to take it");
        }
        zarnik::test::TempDir work;
        const fs::path data = work / "data";
        fs::create_directory(data);
        fs::copy(fs::path(zarnik::test::kSourceDir) / "examples/data", data,
                 fs::copy_options::recursive);
        Window window(data);
        pressAndWait(window);
        QVERIFY(!showsError(*window.outcome));
        QVERIFY(window.page.grab().save(screenshot));
    }
};

int main(int argc, char* argv[]) {
    // HOME is set before Qt starts, so that neither Qt nor the standard locations, which the
    // first press fixes for the whole process, see the real home folder.
    const zarnik::test::TempDir home;
    qputenv("HOME", QFile::encodeName(q(home.path().string())));
    QApplication app(argc, argv);
    MainWindowTest test(home.path());
    return QTest::qExec(&test, argc, argv);
}
#include "MainWindowTest.moc"
