/*
 * Reads the pattern files through the storage catalogue, prepares each for comparison and sorts
 * them into usable patterns and problems. loadPatternSet checks the directory, has
 * findPatternsRoot supply a root under which the fixed file paths resolve, then takes the numbers
 * in ascending order. One Preparation serves the whole loop and its final filter and coder states
 * are returned with the set, so the order of the patterns matters.
 */
#include "scan/pattern_set.hpp"

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <system_error>
#include <utility>

#include "matching/conditioning.hpp"
#include "matching/correlation.hpp"
#include "matching/popcount_table.hpp"
#include "platform/dos/dos_files.hpp"
#include "platform/host/cp866.hpp"
#include "storage/file_names.hpp"
#include "storage/pattern_catalogue.hpp"
#include "storage/wav_files.hpp"
#include "storage/wav_layout.hpp"

namespace scan {

namespace {

namespace fs = std::filesystem;

// The program names its pattern files "patterns\pattXXX.wav" from the current directory, so the DOS files are
// rooted where a directory called "patterns" is the given one: its parent when it has that name, else a
// private directory holding a link of that name to it. The link goes when the patterns have been read.
struct PatternsRoot {
  fs::path root;
  fs::path linkDirectory;  // empty when the parent serves
  std::string error;

  PatternsRoot() = default;
  // A copy would own the same link directory, and the first destructor to run would remove it
  // under the other.
  PatternsRoot(const PatternsRoot&) = delete;
  PatternsRoot& operator=(const PatternsRoot&) = delete;
  ~PatternsRoot() {
    if (!linkDirectory.empty()) {
      std::error_code ignored;
      // remove_all deletes a symbolic link without following it, so the pattern files behind the
      // link stay. Errors are dropped because a destructor must not throw.
      fs::remove_all(linkDirectory, ignored);
    }
  }
};

void findPatternsRoot(const std::string& directory, PatternsRoot& out) {
  fs::path path = fs::path(directory).lexically_normal();
  // A trailing slash leaves the file name empty, so "data/patterns/" becomes "data/patterns"
  // before the name is compared.
  if (!path.has_filename() && path.has_parent_path() && path != path.root_path()) path = path.parent_path();
  if (path.filename() == storage::patternsDirectory) {
    // A bare "patterns" has an empty parent, which means the current directory.
    out.root = path.parent_path().empty() ? fs::path(".") : path.parent_path();
    return;
  }
  std::error_code error;
  // The link needs an absolute target, since a relative one would be resolved from the temporary
  // directory that holds the link.
  const fs::path target = fs::absolute(path, error);
  std::string pattern = (fs::temp_directory_path(error) / "orvanne-scan-XXXXXX").string();
  // mkdtemp replaces the X's in place, so from here on the string holds the directory's real name.
  if (::mkdtemp(pattern.data()) == nullptr) {
    out.error = "cannot make a temporary directory for reading " + directory;
    return;
  }
  // Set before the link is made, so that the destructor also removes the directory when making the
  // link fails.
  out.linkDirectory = pattern;
  fs::create_directory_symlink(target, out.linkDirectory / storage::patternsDirectory, error);
  if (error) {
    out.error = "cannot reach " + directory + ": " + error.message();
    return;
  }
  out.root = out.linkDirectory;
}

// The preparation states of comparison mode's start: one conditioning state that runs on from pattern to
// pattern, and the correlation state whose history is the work area of the slope coder.
struct Preparation {
  matching::ConditioningState conditioning;
  std::unique_ptr<matching::CorrelationState> correlation = std::make_unique<matching::CorrelationState>();
};

std::string remarkOf(const storage::PatternSlot& slot, std::vector<uint8_t>& bytes) {
  // The stored length is capped at the size of the text field, so a larger value cannot read past
  // it.
  const std::size_t length = std::min<std::size_t>(slot.remarkLength, slot.remarkText.size());
  bytes.assign(slot.remarkText.begin(), slot.remarkText.begin() + static_cast<std::ptrdiff_t>(length));
  return platform::cp866ToUtf8(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

std::string createdOf(const storage::PatternCatalogue& catalogue, uint8_t number) {
  const storage::CreatedText& text = storage::createdText(catalogue, number);
  std::string_view bytes(reinterpret_cast<const char*>(text.data()), text.size());
  while (!bytes.empty() && (bytes.back() == ' ' || bytes.back() == '\0')) bytes.remove_suffix(1);
  return platform::cp866ToUtf8(bytes);
}

}  // namespace

PatternSet loadPatternSet(const std::string& directory, const std::vector<uint8_t>& only,
                          PatternAcceptance acceptance) {
  PatternSet set;
  std::error_code error;
  if (!fs::is_directory(directory, error)) {
    set.error = fs::exists(directory, error) ? "the patterns directory " + directory + " is not a directory"
                                             : "the patterns directory " + directory + " does not exist";
    return set;
  }
  // Declared before dos and therefore destroyed after it, so the link outlives the object that
  // reads through it.
  PatternsRoot root;
  findPatternsRoot(directory, root);
  if (!root.error.empty()) {
    set.error = root.error;
    return set;
  }
  platform::DosFiles dos(root.root);

  std::vector<uint8_t> numbers = only;
  if (numbers.empty()) {
    // The counter is wider than a byte because a uint8_t would wrap from 255 to 0 and never pass a
    // limit of 255.
    for (unsigned n = 1; n <= storage::patternCount; ++n) numbers.push_back(static_cast<uint8_t>(n));
  }
  // The comparison list is in ascending order, and so is the preparation.
  std::sort(numbers.begin(), numbers.end());

  storage::PatternCatalogue catalogue = storage::makePatternCatalogue(true);
  Preparation preparation;
  matching::buildPopcountTable(preparation.correlation->popcountTable);
  std::vector<uint8_t> buffer(storage::patternBufferBytes, 0);
  std::array<int16_t, matching::patternSamples> samples{};

  for (const uint8_t n : numbers) {
    if (!storage::loadPatternSlot(dos, catalogue, n)) {
      // Absence is a problem only for a number that was asked for; in a sweep over the slots an
      // empty one is simply skipped.
      if (!only.empty()) set.problems.push_back({n, PatternProblemKind::missing, 0, {}, {}});
      continue;
    }
    const storage::PatternBufferBytes bytes(buffer.data(), storage::patternBufferBytes);
    // The buffer is shared by the patterns, so it is cleared to keep out bytes of the one before.
    std::fill(buffer.begin(), buffer.end(), uint8_t{0});
    std::vector<uint8_t> remarkBytes;
    std::string remark = remarkOf(storage::patternSlot(catalogue, n), remarkBytes);
    std::string created = createdOf(catalogue, n);
    if (!storage::readPatternSamples(dos, storage::patternFilePath(n), bytes)) {
      set.problems.push_back({n, PatternProblemKind::unreadable, 0, std::move(remark), std::move(created)});
      continue;
    }
    storage::decodeSamples(bytes.subspan(storage::patternFirstSample * 2, storage::wavDataSize), samples);
    std::vector<int16_t> recorded(samples.begin(), samples.end());  // the preparation works in place
    const matching::PreparationResult result =
        matching::preparePatternSamples(samples, preparation.conditioning, *preparation.correlation, 0);
    // A refused pattern has already gone through the preparation, so it too has had its turn at
    // the running states; an unreadable one has not.
    if (!result.accepted && acceptance == PatternAcceptance::slope) {
      set.problems.push_back({n, PatternProblemKind::refused, result.balanceCount, std::move(remark),
                              std::move(created)});
      continue;
    }
    ScanPattern pattern;
    pattern.number = n;
    pattern.remark = std::move(remark);
    pattern.remarkBytes = std::move(remarkBytes);
    pattern.created = std::move(created);
    pattern.samples = std::move(recorded);
    // Slot 0 serves one pattern after another, so the mask is copied out before the next is
    // prepared.
    if (result.accepted) pattern.mask = preparation.correlation->masks[0];
    pattern.balanceCount = result.balanceCount;
    set.patterns.push_back(std::move(pattern));
  }
  set.smoothingAfter = preparation.conditioning.smoothing;
  set.slopeAfter = preparation.conditioning.slope;
  set.ok = true;
  return set;
}

}  // namespace scan
