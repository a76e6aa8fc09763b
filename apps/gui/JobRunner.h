#pragma once

#include "zarnik/importer/JobReport.h"
#include "zarnik/importer/Worker.h"

#include <QObject>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

class QThread;

namespace zarnik::gui {

/// The three files of the import job.
struct JobPaths {
    std::filesystem::path leverancierFile;
    std::filesystem::path ibanBicFile;
    std::filesystem::path outputFile;

    bool operator==(const JobPaths&) const = default;
};

/// The job's files below dataFolder, composed with FileExtension::withParent. The first
/// composition in the process sets up the standard locations; a missing Documents or Downloads
/// folder throws core::UserFolderError, whose message says what to do.
[[nodiscard]] JobPaths composeJobPaths(const std::filesystem::path& dataFolder);

/// What one run of the job left behind for the window.
struct JobOutcome {
    /// The error message of a failed run; nothing after success.
    std::optional<std::string> error;
    /// The job's report after success; nothing after a failure.
    std::optional<importer::JobReport> report;
};

/// Runs the job once on the calling thread. Never throws: a failure ends up in the outcome's
/// error.
[[nodiscard]] JobOutcome runJob(importer::Worker& worker);

/// Runs one job at a time on a thread of its own and reports its end on the thread that
/// owns the runner.
class JobRunner : public QObject {
    Q_OBJECT

public:
    explicit JobRunner(QObject* parent = nullptr);
    /// Waits for a job that is still running: the job writes the output file in one piece, and
    /// cutting it off could leave that file half replaced.
    ~JobRunner() override;
    JobRunner(const JobRunner&) = delete;
    JobRunner& operator=(const JobRunner&) = delete;

    /// True from start() until finished() has been emitted.
    [[nodiscard]] bool isRunning() const noexcept { return thread_ != nullptr; }

    /// Starts worker.run() on a new thread; returns false and does nothing while a job runs.
    bool start(importer::Worker worker);

signals:
    /// Emitted on the runner's thread once the job has ended, successfully or not.
    void finished(const zarnik::gui::JobOutcome& outcome);

private:
    void collect();

    QThread* thread_ = nullptr;
    /// Written by the job's thread before it ends, read after its end is reported.
    JobOutcome outcome_;
};

}  // namespace zarnik::gui
