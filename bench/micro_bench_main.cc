// The micro-benchmarks' main: Google Benchmark's own, but for one line of
// the context it prints before the runs. Debian builds the library without
// NDEBUG, so it warns that it "was built as DEBUG" and that timings may be
// affected; what is timed is our code, built optimised, and the library's
// own checks run outside the timed loops.
#include <benchmark/benchmark.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace bruntel {
namespace {

// Passes everything to the reporter the command line asks for, the context
// without that line.
class QuietContextReporter : public benchmark::BenchmarkReporter {
 public:
  explicit QuietContextReporter(benchmark::BenchmarkReporter* reporter)
      : reporter(reporter) {}

  bool ReportContext(const Context& context) override {
    std::ostream& errors = reporter->GetErrorStream();
    std::ostringstream printed;
    reporter->SetErrorStream(&printed);
    const bool report = reporter->ReportContext(context);
    reporter->SetErrorStream(&errors);
    std::istringstream lines(printed.str());
    for (std::string line; std::getline(lines, line);) {
      if (line.find("Library was built as DEBUG") == std::string::npos)
        errors << line << '\n';
    }
    return report;
  }
  void ReportRuns(const std::vector<Run>& runs) override {
    reporter->ReportRuns(runs);
  }
  void Finalize() override { reporter->Finalize(); }

 private:
  std::unique_ptr<benchmark::BenchmarkReporter> reporter;
};

}  // namespace
}  // namespace bruntel

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  bruntel::QuietContextReporter reporter(
      benchmark::CreateDefaultDisplayReporter());
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
