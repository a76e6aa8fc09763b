#pragma once

#include "JobRunner.h"

#include "zarnik/importer/JobReport.h"

#include <QElapsedTimer>
#include <QWidget>
#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

class QLabel;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QUrl;

namespace zarnik::gui {

/// The folder whose files the window shows where none is chosen, and where it came from.
struct DataFolder {
    enum class Origin {
        /// The folder fixed at build time.
        BuildTime,
        /// The user's Documents folder, standing in for a build-time folder that is not there:
        /// a list missing in it is shown as a prompt to choose it.
        Documents,
        /// Given on the command line: it wins over the remembered choices for this start.
        CommandLine,
    };

    // Implicit, so that a plain path is a build-time folder.
    // NOLINTNEXTLINE(google-explicit-constructor)
    DataFolder(std::filesystem::path folder, Origin from = Origin::BuildTime)
        : path(std::move(folder)), origin(from) {}

    /// The build-time folder when it is a folder, else the Documents folder.
    [[nodiscard]] static DataFolder atStart(const std::filesystem::path& buildTime,
                                            const std::filesystem::path& documents);

    std::filesystem::path path;
    Origin origin;
};

class FileDialogs;
class FileRow;
class OutcomeLine;
class ResultView;

/// The one screen: a bar with the title; the job's three files, each with its full path,
/// whether it is there and a way to choose another; the button "process" that runs the import
/// job on them; and the outcome of the last run: a coloured line, the findings and the rows
/// written. Every part has its place from the start, so nothing moves when a result comes in.
class MyHomePage : public QWidget {
    Q_OBJECT

public:
    /// Opens the file manager at a folder; true when it could.
    using UrlOpener = std::function<bool(const QUrl& url)>;

    /// The files default to the job's files in dataFolder; choices made earlier and remembered
    /// in the settings take their place, unless the folder was given on the command line. The
    /// window opens with the geometry it had when last closed, or at 1024x700 or the screen's
    /// available area, whichever is smaller.
    MyHomePage(const QString& title, DataFolder dataFolder, QWidget* parent = nullptr);
    ~MyHomePage() override;
    MyHomePage(const MyHomePage&) = delete;
    MyHomePage& operator=(const MyHomePage&) = delete;

    [[nodiscard]] const std::filesystem::path& dataFolder() const noexcept {
        return dataFolder_.path;
    }

    /// The files a press runs the job on, as shown.
    [[nodiscard]] importer::JobFiles paths() const;

    /// Why "process" is disabled now; empty when it is enabled or a run is going on.
    [[nodiscard]] QString processReason() const { return processReason_; }

    /// Below this size the window's content scrolls instead of shrinking.
    [[nodiscard]] static QSize smallestUnscrolled() { return {800, 500}; }

    /// Sets the file of role, shows it and remembers it for the next start.
    void setFile(importer::JobFile role, const std::filesystem::path& file);
    /// Forgets every choice and goes back to the files of the data folder.
    void useDataFolder();

    /// The dialogs behind "Choose..."; the platform's own unless replaced.
    void setFileDialogs(std::unique_ptr<FileDialogs> dialogs);
    /// What "Open folder" calls; QDesktopServices::openUrl unless replaced.
    void setUrlOpener(UrlOpener opener);
    /// The job a press runs; the import job unless replaced.
    void setJob(Job job);
    /// The job "Check" runs; the import job without writing unless replaced.
    void setCheckJob(Job job) { checkJob_ = std::move(job); }

public slots:
    /// Starts one run of the job unless one is running; the outcome shows when it ends.
    void onProcess();
    /// As onProcess with the check job: shows the changes and findings, writes nothing.
    void onCheck();

signals:
    /// Emitted when a run has ended and its outcome is shown, also when it could not start.
    void runFinished();

protected:
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    [[nodiscard]] QWidget* buildTitleBar(const QString& title);
    [[nodiscard]] QWidget* buildFiles();
    [[nodiscard]] QLayout* buildActions();
    [[nodiscard]] QLayout* buildOutcome();
    void start(const Job& job);
    void choose(importer::JobFile role);
    void refreshFiles();
    void restoreGeometryOrFit();
    void applyTabOrder();
    void showNotice();
    void setBusy(bool busy);
    void showStep(importer::JobStep step, quint64 done, quint64 total);
    void showOutcome(const JobOutcome& outcome);
    void showFailure(const JobOutcome& outcome);
    [[nodiscard]] bool isUnusable(importer::JobFile role, const std::filesystem::path& file) const;
    void copyReport();
    void openFolder();

    DataFolder dataFolder_;
    /// The files chosen by the user, in the order supplier list, IBAN/BIC list, output file;
    /// nothing where the data folder's file is used.
    std::array<std::optional<std::filesystem::path>, 3> chosen_;
    std::unique_ptr<FileDialogs> dialogs_;
    UrlOpener urlOpener_;
    Job job_;
    Job checkJob_;
    JobRunner* runner_;
    /// The files of the run started last; nothing when it could not start.
    std::optional<importer::JobFiles> runPaths_;
    /// The output file of the last run that ended, for "Open folder".
    std::filesystem::path lastOutput_;
    /// A list the last run could not use: marked so until the file changes or a run starts,
    /// however often the rows are shown again (the window comes to the front, a file is chosen).
    struct UnusableList {
        importer::JobFile role;
        std::filesystem::path file;
        std::filesystem::file_time_type modified;
    };
    std::optional<UnusableList> unusable_;
    QString lastReport_;
    /// Whether "process" had the focus when the run started, to give it back at its end.
    bool processHadFocus_ = false;
    /// The step the bar shows, and since when.
    std::optional<importer::JobStep> shownStep_;
    QElapsedTimer stepTimer_;
    /// Why "process" is disabled; empty when it is not.
    QString processReason_;
    /// That "Open folder" could not open the folder, with its path; empty when it could.
    QString folderProblem_;

    std::array<FileRow*, 3> fileRows_{};
    QPushButton* dataFolderButton_ = nullptr;
    QPushButton* processButton_ = nullptr;
    QPushButton* checkButton_ = nullptr;
    QProgressBar* progressBar_ = nullptr;
    /// The step while a run goes on; otherwise why "process" is disabled, or what "Open
    /// folder" could not do.
    QLabel* stepLabel_ = nullptr;
    QScrollArea* scrollArea_ = nullptr;
    OutcomeLine* outcomeLine_ = nullptr;
    QPushButton* copyButton_ = nullptr;
    QPushButton* openFolderButton_ = nullptr;
    ResultView* resultView_ = nullptr;
};

}  // namespace zarnik::gui
