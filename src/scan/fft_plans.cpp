#include "scan/fft_plans.hpp"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <system_error>

namespace scan {

namespace {

std::mutex& plannerLock() {
  static std::mutex lock;
  return lock;
}

struct PlanPair {
  fftw_plan forward = nullptr;
  fftw_plan inverse = nullptr;
};

void destroyPair(PlanPair& pair) {
  if (pair.forward != nullptr) fftw_destroy_plan(pair.forward);
  if (pair.inverse != nullptr) fftw_destroy_plan(pair.inverse);
  pair = PlanPair{};
}

// Both plans or neither: with FFTW_WISDOM_ONLY the planner gives none for a size it has no wisdom of. The
// string's bits are written afresh before every forward transform, so that it may overwrite them: without
// that freedom the planner's forward transforms copy their input first.
PlanPair planPair(uint32_t size, double* string, fftw_complex* spectrum, fftw_complex* product, double* counts,
                  unsigned flags) {
  PlanPair pair{fftw_plan_dft_r2c_1d(static_cast<int>(size), string, spectrum, flags | FFTW_DESTROY_INPUT),
                fftw_plan_dft_c2r_1d(static_cast<int>(size), product, counts, flags)};
  if (pair.forward == nullptr || pair.inverse == nullptr) destroyPair(pair);
  return pair;
}

// A new file beside the wisdom file, in which the wisdom is written whole before it replaces the old one.
struct TemporaryFile {
  std::string path;
  std::FILE* file = nullptr;
};

std::optional<TemporaryFile> openTemporaryBeside(const std::filesystem::path& target) {
  std::error_code error;
  std::filesystem::create_directories(target.parent_path(), error);
  if (error) return std::nullopt;
  TemporaryFile temporary{target.string() + ".XXXXXX", nullptr};
  const int descriptor = ::mkstemp(temporary.path.data());
  if (descriptor < 0) return std::nullopt;
  temporary.file = ::fdopen(descriptor, "w");
  if (temporary.file == nullptr) {
    ::close(descriptor);
    ::unlink(temporary.path.c_str());
    return std::nullopt;
  }
  return temporary;
}

// The planner's wisdom into the temporary file, which then takes the wisdom file's name. A failure leaves the
// old file as it was and no temporary file behind.
void replaceWisdom(TemporaryFile& temporary, const std::filesystem::path& target) {
  fftw_export_wisdom_to_file(temporary.file);
  bool written = std::fflush(temporary.file) == 0 && std::ferror(temporary.file) == 0 &&
                 ::fsync(::fileno(temporary.file)) == 0;
  written = std::fclose(temporary.file) == 0 && written;
  if (!written || std::rename(temporary.path.c_str(), target.c_str()) != 0) ::unlink(temporary.path.c_str());
}

}  // namespace

std::optional<std::filesystem::path> fftWisdomPath() {
  std::filesystem::path cache;
  // A relative XDG_CACHE_HOME is not valid and is ignored, as the base directory rules have it.
  if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg != nullptr && xdg[0] == '/') {
    cache = xdg;
  } else if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0') {
    cache = std::filesystem::path(home) / ".cache";
  } else {
    return std::nullopt;
  }
  return cache / "orvanne" / "fftw-wisdom";
}

FftPlans makeFftPlans(uint32_t size, double* string, fftw_complex* spectrum, fftw_complex* product, double* counts) {
  const std::lock_guard<std::mutex> lock(plannerLock());
  if (const std::optional<std::filesystem::path> path = fftWisdomPath()) {
    // A missing or damaged file gives no wisdom, and the plans are measured as on a first run.
    fftw_import_wisdom_from_filename(path->c_str());
    if (PlanPair known = planPair(size, string, spectrum, product, counts, FFTW_MEASURE | FFTW_WISDOM_ONLY);
        known.forward != nullptr) {
      return FftPlans{known.forward, known.inverse, FftPlanOrigin::wisdom};
    }
    // Measuring is worth its seconds only when the result can be kept.
    if (std::optional<TemporaryFile> temporary = openTemporaryBeside(*path)) {
      const PlanPair measured = planPair(size, string, spectrum, product, counts, FFTW_MEASURE);
      // Another process may have kept plans of other sizes meanwhile: they join these before the file is
      // replaced.
      fftw_import_wisdom_from_filename(path->c_str());
      replaceWisdom(*temporary, *path);
      if (measured.forward != nullptr) return FftPlans{measured.forward, measured.inverse, FftPlanOrigin::measured};
    }
  }
  const PlanPair estimated = planPair(size, string, spectrum, product, counts, FFTW_ESTIMATE);
  return FftPlans{estimated.forward, estimated.inverse, FftPlanOrigin::estimated};
}

void destroyFftPlans(FftPlans& plans) {
  const std::lock_guard<std::mutex> lock(plannerLock());
  PlanPair pair{plans.forward, plans.inverse};
  destroyPair(pair);
  plans.forward = nullptr;
  plans.inverse = nullptr;
}

}  // namespace scan
