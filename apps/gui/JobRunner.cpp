#include "JobRunner.h"

#include "GuardedOutput.h"

#include "zarnik/importer/Worker.h"

#include <QThread>
#include <exception>
#include <iostream>
#include <optional>
#include <utility>

namespace zarnik::gui {
namespace {

constexpr std::uint64_t kProgressSteps = 1000;

/// Passes on a step's start and each thousandth of its progress; a reader that reports every
/// row would otherwise flood the window's event queue.
class ProgressThrottle {
public:
    explicit ProgressThrottle(importer::JobProgress forward) : forward_(std::move(forward)) {}

    void operator()(importer::JobStep step, std::uint64_t done, std::uint64_t total) {
        const std::uint64_t share = total == 0 ? 0 : done * kProgressSteps / total;
        if (step == lastStep_ && total == lastTotal_ && share == lastShare_) {
            return;
        }
        lastStep_ = step;
        lastTotal_ = total;
        lastShare_ = share;
        forward_(step, done, total);
    }

private:
    importer::JobProgress forward_;
    std::optional<importer::JobStep> lastStep_;
    std::uint64_t lastTotal_ = 0;
    std::uint64_t lastShare_ = 0;
};

}  // namespace

/// Runs the job with its preview on standard output. A failed or closed standard output (the
/// window started from a pipe that has gone) gives up the preview, never the job.
importer::JobReport runWithPreview(const importer::JobFiles& paths,
                                   const importer::JobProgress& progress, bool dryRun) {
    cli::GuardedOutput guarded(std::cout);
    std::ostream console(&guarded);
    importer::Worker worker(paths.leverancierFile, paths.ibanBicFile, paths.outputFile, console,
                            progress);
    worker.setDryRun(dryRun);
    return worker.run();
}

importer::JobReport runWorker(const importer::JobFiles& paths,
                              const importer::JobProgress& progress) {
    return runWithPreview(paths, progress, false);
}

importer::JobReport checkWorker(const importer::JobFiles& paths,
                                const importer::JobProgress& progress) {
    return runWithPreview(paths, progress, true);
}

JobOutcome runJob(const Job& job, const importer::JobFiles& paths,
                  const importer::JobProgress& progress) {
    JobOutcome outcome;
    try {
        outcome.report = job(paths, progress);
    } catch (const importer::JobError& error) {
        outcome.error = error.what();
        outcome.errorFile = error.file();
        outcome.facts = error.facts();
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

bool JobRunner::start(Job job, importer::JobFiles paths) {
    if (thread_ != nullptr) {
        return false;
    }
    // The job's thread hands each report to this object's thread through its event queue.
    ProgressThrottle progress(
        [this](importer::JobStep step, std::uint64_t done, std::uint64_t total) {
            QMetaObject::invokeMethod(
                this, [this, step, done, total] { emit progressed(step, done, total); },
                Qt::QueuedConnection);
        });
    thread_ = QThread::create([this, job = std::move(job), paths = std::move(paths),
                               progress = std::move(progress)]() mutable {
        outcome_ = runJob(job, paths, std::ref(progress));
    });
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
