/*
 * Loads the pattern set, merges its accepted patterns and its problems into one list by number,
 * and renders that list in the chosen format. The whole text is built before anything goes to out,
 * while messages go to err. Refused patterns get no message, since the list itself shows them as
 * not acceptable.
 */
#include "scan/pattern_listing.hpp"

#include <optional>
#include <string>
#include <vector>

#include "scan/pattern_set.hpp"
#include "scan/scan_run.hpp"
#include "scan/text_formats.hpp"
#include "storage/wav_layout.hpp"

namespace scan {

namespace {

struct ListedPattern {
  uint8_t number = 0;
  std::string remark;
  std::string created;
  std::optional<uint16_t> rising;  // nothing when the samples could not be read
  bool acceptable = false;
};

// Merges two sequences in one pass, so both must already ascend by number: accepted 3 and 9 with a
// refused 5 give 3, 5, 9. A missing pattern has no file to describe and is stepped over without an
// entry.
std::vector<ListedPattern> listedPatterns(const PatternSet& set) {
  std::vector<ListedPattern> listed;
  auto accepted = set.patterns.begin();
  auto problem = set.problems.begin();
  while (accepted != set.patterns.end() || problem != set.problems.end()) {
    // The tests for an exhausted side come first, so neither iterator is dereferenced at its end.
    if (problem == set.problems.end() || (accepted != set.patterns.end() && accepted->number < problem->number)) {
      listed.push_back({accepted->number, accepted->remark, accepted->created, accepted->balanceCount, true});
      ++accepted;
      continue;
    }
    if (problem->kind == PatternProblemKind::refused) {
      listed.push_back({problem->number, problem->remark, problem->created, problem->balanceCount, false});
    } else if (problem->kind == PatternProblemKind::unreadable) {
      // The count stays empty instead of 0, which keeps an unreadable pattern apart from a refused
      // one with a count of 0.
      listed.push_back({problem->number, problem->remark, problem->created, std::nullopt, false});
    }
    ++problem;
  }
  return listed;
}

std::string risingText(const ListedPattern& p) { return p.rising ? std::to_string(*p.rising) : std::string(); }

std::string tableLine(const ListedPattern& p) {
  // Only the table names the unreadable case. CSV says "no" and leaves the rising field empty, and
  // JSON gives false and null.
  const std::string verdict = p.acceptable ? "yes" : p.rising ? "no" : "unreadable";
  return alignRight(threeDigits(p.number), 7) + "  " + alignLeft(p.remark, 32) + "  " + alignLeft(p.created, 18) +
         "  " + alignRight(std::to_string(storage::wavSampleCount), 7) + "  " + alignLeft(verdict, 10) + "  " +
         alignRight(risingText(p), 6) + "\n";
}

std::string jsonObject(const ListedPattern& p) {
  return "{\"pattern\": " + std::to_string(p.number) + ", \"remark\": " + jsonString(p.remark) +
         ", \"created\": " + jsonString(p.created) + ", \"samples\": " + std::to_string(storage::wavSampleCount) +
         ", \"acceptable\": " + (p.acceptable ? "true" : "false") +
         ", \"rising\": " + (p.rising ? std::to_string(*p.rising) : "null") + "}";
}

std::string listing(const std::vector<ListedPattern>& listed, ReportFormat format) {
  std::string text;
  switch (format) {
    case ReportFormat::table:
      // The heading must keep the column widths of tableLine: 7, 32, 18, 7, 10 and 6, with two
      // blanks between.
      text = "pattern  " + alignLeft("remark", 32) + "  " + alignLeft("created", 18) +
             "  samples  acceptable  rising\n";
      for (const ListedPattern& p : listed) text += tableLine(p);
      break;
    case ReportFormat::csv:
      text = "pattern,remark,created,samples,acceptable,rising\n";
      for (const ListedPattern& p : listed) {
        text += std::to_string(p.number) + "," + csvField(p.remark) + "," + csvField(p.created) + "," +
                std::to_string(storage::wavSampleCount) + "," + (p.acceptable ? "yes" : "no") + "," +
                risingText(p) + "\n";
      }
      break;
    case ReportFormat::json:
      text = "[";
      // The separator goes in front of each object, so no comma trails the last one; an empty list
      // becomes "[]".
      for (std::size_t i = 0; i < listed.size(); ++i) text += (i == 0 ? "\n  " : ",\n  ") + jsonObject(listed[i]);
      text += listed.empty() ? "]\n" : "\n]\n";
      break;
    case ReportFormat::jsonl:
      for (const ListedPattern& p : listed) text += jsonObject(p) + "\n";
      break;
  }
  return text;
}

}  // namespace

int listPatterns(const ScanOptions& options, std::FILE* out, std::FILE* err) {
  const PatternSet set = loadPatternSet(options.patternsDirectory, options.only);
  if (!set.ok) {
    std::fprintf(err, "orvanne-scan: %s\n", set.error.c_str());
    return badUseStatus;
  }
  for (const PatternProblem& problem : set.problems) {
    if (problem.kind == PatternProblemKind::missing) {
      std::fprintf(err, "orvanne-scan: no pattern file patt%s.wav in %s\n", threeDigits(problem.number).c_str(),
                   options.patternsDirectory.c_str());
    } else if (problem.kind == PatternProblemKind::unreadable) {
      std::fprintf(err, "orvanne-scan: cannot read the samples of patt%s.wav\n", threeDigits(problem.number).c_str());
    }
  }
  const std::string text = listing(listedPatterns(set), options.format);
  // fputs may only fill the stream's buffer, so the flush is needed to learn of a failed write
  // before 0 is returned.
  if (std::fputs(text.c_str(), out) < 0 || std::fflush(out) != 0) {
    std::fprintf(err, "orvanne-scan: cannot write the list\n");
    return badUseStatus;
  }
  return 0;
}

}  // namespace scan
