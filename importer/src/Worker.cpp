#include "zarnik/importer/Worker.h"

#include "zarnik/core/Error.h"

namespace zarnik::importer {

Worker::Worker(std::filesystem::path leverancierFile, std::filesystem::path ibanBicFile,
               std::filesystem::path outputFile, std::ostream& console)
    : leverancierFile_(std::move(leverancierFile)),
      ibanBicFile_(std::move(ibanBicFile)),
      outputFile_(std::move(outputFile)),
      console_(&console) {}

void Worker::run() { throw core::UnsupportedError("the import job is not available yet"); }

}  // namespace zarnik::importer
