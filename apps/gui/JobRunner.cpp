#include "JobRunner.h"

#include "zarnik/core/FileExtension.h"
#include "zarnik/core/ZarnikPaths.h"
#include "zarnik/importer/DataFolder.h"

#include <QThread>
#include <exception>
#include <utility>

namespace zarnik::gui {

JobPaths composeJobPaths(const std::filesystem::path& dataFolder) {
    using core::FileExtension::withParent;
    (void)core::ZarnikPaths::required();
    JobPaths paths;
    paths.leverancierFile = withParent(importer::kLeverancierFileName, dataFolder);
    paths.ibanBicFile = withParent(importer::kIbanBicFileName, dataFolder);
    paths.outputFile = withParent(importer::kOutputFileName, dataFolder);
    return paths;
}

JobOutcome runJob(importer::Worker& worker) {
    JobOutcome outcome;
    try {
        outcome.report = worker.run();
    } catch (const std::exception& error) {
        outcome.error = error.what();
    } catch (...) {
        // An exception leaving the thread's function would end the whole process.
        outcome.error = "unknown error";
    }
    return outcome;
}

JobRunner::JobRunner(QObject* parent) : QObject(parent) {}

JobRunner::~JobRunner() {
    if (thread_ != nullptr) {
        thread_->wait();
        delete thread_;
    }
}

bool JobRunner::start(importer::Worker worker) {
    if (thread_ != nullptr) {
        return false;
    }
    thread_ =
        QThread::create([this, job = std::move(worker)]() mutable { outcome_ = runJob(job); });
    // The thread reports its end from its own side; the connection brings it to ours.
    connect(thread_, &QThread::finished, this, &JobRunner::collect);
    thread_->start();
    return true;
}

void JobRunner::collect() {
    // finished() comes just before the thread is really done; deleting it earlier is fatal.
    thread_->wait();
    delete thread_;
    thread_ = nullptr;
    const JobOutcome outcome = std::exchange(outcome_, JobOutcome{});
    emit finished(outcome);
}

}  // namespace zarnik::gui
