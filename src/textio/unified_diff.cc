#include "textio/unified_diff.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <unordered_map>
#include <vector>

namespace tolv {
namespace {

using Index = std::ptrdiff_t;

constexpr Index kContext = 3;
// Myers' search costs about (lines) x (edits) steps and (edits)^2 / 2 of memory; past
// these it gives way to anchoring on unique lines.
constexpr Index kSearchBudget = Index{1} << 24;
constexpr Index kMaxEdits = 2048;
constexpr Index kMinEdits = 64;
constexpr int kMaxDepth = 48;

std::vector<std::string_view> SplitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    end = end == std::string_view::npos ? text.size() : end + 1;
    lines.push_back(text.substr(start, end - start));
    start = end;
  }
  return lines;
}

// Marks the lines of the old side that go and of the new side that come. The lines
// left unmarked are the common ones, in the same order on both sides.
class LineComparison {
 public:
  LineComparison(std::vector<int> oldLines, std::vector<int> newLines)
      : a_(std::move(oldLines)),
        b_(std::move(newLines)),
        removed_(a_.size(), false),
        added_(b_.size(), false) {
    Compare(0, Size(a_), 0, Size(b_), 0);
  }

  const std::vector<bool>& removed() const { return removed_; }
  const std::vector<bool>& added() const { return added_; }

 private:
  static Index Size(const std::vector<int>& lines) { return static_cast<Index>(lines.size()); }

  void Compare(Index aLo, Index aHi, Index bLo, Index bHi, int depth) {
    while (aLo < aHi && bLo < bHi && a_[aLo] == b_[bLo]) ++aLo, ++bLo;
    while (aLo < aHi && bLo < bHi && a_[aHi - 1] == b_[bHi - 1]) --aHi, --bHi;
    if (aLo == aHi || bLo == bHi) {
      MarkAll(aLo, aHi, bLo, bHi);
      return;
    }
    const Index lines = (aHi - aLo) + (bHi - bLo);
    const Index maxEdits = std::min({lines, kMaxEdits, std::max(kMinEdits, kSearchBudget / lines)});
    if (Search(aLo, aHi, bLo, bHi, maxEdits)) return;
    if (depth < kMaxDepth && Anchor(aLo, aHi, bLo, bHi, depth)) return;
    MarkAll(aLo, aHi, bLo, bHi);
  }

  void MarkAll(Index aLo, Index aHi, Index bLo, Index bHi) {
    for (Index i = aLo; i < aHi; ++i) removed_[i] = true;
    for (Index j = bLo; j < bHi; ++j) added_[j] = true;
  }

  // Myers' greedy search for a shortest edit script of at most maxEdits steps; marks it
  // and returns true, or returns false having marked nothing.
  bool Search(Index aLo, Index aHi, Index bLo, Index bHi, Index maxEdits) {
    const Index n = aHi - aLo;
    const Index m = bHi - bLo;
    // reach[d][(k + d) / 2]: the furthest x on diagonal k = x - y after d edits, or -1.
    std::vector<std::vector<Index>> reach;
    for (Index d = 0; d <= maxEdits; ++d) {
      std::vector<Index> row(static_cast<std::size_t>(d + 1), -1);
      for (Index k = -d; k <= d; k += 2) {
        Index x = d == 0 ? 0 : Predecessor(reach.back(), d, k, n, m).x;
        if (x < 0) continue;
        Index y = x - k;
        while (x < n && y < m && a_[aLo + x] == b_[bLo + y]) ++x, ++y;
        row[static_cast<std::size_t>((k + d) / 2)] = x;
        if (x == n && y == m) {
          reach.push_back(std::move(row));
          Trace(reach, aLo, bLo, n, m);
          return true;
        }
      }
      reach.push_back(std::move(row));
    }
    return false;
  }

  struct Step {
    Index x = -1;          // where the step lands on diagonal k, -1 when it cannot
    bool removes = false;  // a step along the old side (a line removed)
  };

  // The step into diagonal k at edit d from the furthest points of edit d - 1: from
  // k + 1 adding a line, or from k - 1 removing one, whichever gets further.
  static Step Predecessor(const std::vector<Index>& previous, Index d, Index k, Index n, Index m) {
    auto at = [&](Index diagonal) -> Index {
      if (diagonal < -(d - 1) || diagonal > d - 1) return -1;
      return previous[static_cast<std::size_t>((diagonal + d - 1) / 2)];
    };
    Step best;
    if (Index from = at(k + 1); from >= 0 && from - k <= m) best = {from, false};
    if (Index from = at(k - 1); from >= 0 && from + 1 <= n && from + 1 > best.x)
      best = {from + 1, true};
    return best;
  }

  // Walks back from (n, m) along the steps the search took, marking each line.
  void Trace(const std::vector<std::vector<Index>>& reach, Index aLo, Index bLo, Index n, Index m) {
    Index x = n, y = m;
    for (Index d = static_cast<Index>(reach.size()) - 1; d > 0; --d) {
      const Index k = x - y;
      const Step step = Predecessor(reach[static_cast<std::size_t>(d - 1)], d, k, n, m);
      if (step.removes) {
        x = step.x - 1;
        y = x - (k - 1);
        removed_[aLo + x] = true;
      } else {
        x = step.x;
        y = x - (k + 1);
        added_[bLo + y] = true;
      }
    }
  }

  // Patience anchoring: the lines found exactly once on each side, in the longest run
  // that keeps their order on both, are taken as common; the gaps between them are
  // compared on their own. False when no line is unique on both sides.
  bool Anchor(Index aLo, Index aHi, Index bLo, Index bHi, int depth) {
    struct Seen {
      Index aCount = 0, bCount = 0, aAt = 0, bAt = 0;
    };
    std::unordered_map<int, Seen> seen;
    for (Index i = aLo; i < aHi; ++i) {
      Seen& s = seen[a_[i]];
      ++s.aCount;
      s.aAt = i;
    }
    for (Index j = bLo; j < bHi; ++j) {
      auto it = seen.find(b_[j]);
      if (it == seen.end()) continue;
      ++it->second.bCount;
      it->second.bAt = j;
    }
    // The unique pairs in old order; the longest increasing run of their new positions.
    std::vector<std::pair<Index, Index>> pairs;
    for (Index i = aLo; i < aHi; ++i) {
      const Seen& s = seen[a_[i]];
      if (s.aCount == 1 && s.bCount == 1) pairs.emplace_back(i, s.bAt);
    }
    if (pairs.empty()) return false;
    std::vector<std::size_t> tails;  // index into pairs of the smallest tail of each length
    std::vector<std::size_t> before(pairs.size());
    for (std::size_t p = 0; p < pairs.size(); ++p) {
      auto place = std::lower_bound(tails.begin(), tails.end(), pairs[p].second,
                                    [&](std::size_t t, Index j) { return pairs[t].second < j; });
      before[p] = place == tails.begin() ? pairs.size() : *(place - 1);
      if (place == tails.end())
        tails.push_back(p);
      else
        *place = p;
    }
    std::vector<std::pair<Index, Index>> anchors;
    for (std::size_t p = tails.back(); p != pairs.size(); p = before[p])
      anchors.push_back(pairs[p]);
    std::reverse(anchors.begin(), anchors.end());

    Index i = aLo, j = bLo;
    for (const auto& [ai, bj] : anchors) {
      Compare(i, ai, j, bj, depth + 1);
      i = ai + 1;
      j = bj + 1;
    }
    Compare(i, aHi, j, bHi, depth + 1);
    return true;
  }

  std::vector<int> a_, b_;
  std::vector<bool> removed_, added_;
};

// One run of changed lines: old lines [aFrom, aTo) go, new lines [bFrom, bTo) come.
struct Change {
  Index aFrom, aTo, bFrom, bTo;
};

std::vector<Change> Changes(const std::vector<bool>& removed, const std::vector<bool>& added) {
  std::vector<Change> changes;
  const auto n = static_cast<Index>(removed.size());
  const auto m = static_cast<Index>(added.size());
  Index i = 0, j = 0;
  while (i < n || j < m) {
    Change change{i, i, j, j};
    while (change.aTo < n && removed[change.aTo]) ++change.aTo;
    while (change.bTo < m && added[change.bTo]) ++change.bTo;
    if (change.aTo == i && change.bTo == j) {
      ++i, ++j;
      continue;
    }
    changes.push_back(change);
    i = change.aTo;
    j = change.bTo;
  }
  return changes;
}

std::string Range(Index from, Index count) {
  if (count == 1) return std::to_string(from + 1);
  // An empty range is named by the line before it.
  return std::to_string(count == 0 ? from : from + 1) + "," + std::to_string(count);
}

void AddLine(std::string& out, char mark, std::string_view line) {
  out.push_back(mark);
  out.append(line);
  if (line.empty() || line.back() != '\n') out.append("\n\\ No newline at end of file\n");
}

std::string HeaderName(std::string_view path) {
  bool plain = std::none_of(path.begin(), path.end(), [](char c) {
    auto byte = static_cast<unsigned char>(c);
    return byte < 32 || byte == 127;
  });
  if (plain) return std::string(path);
  std::string quoted = "\"";
  for (char c : path) {
    auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      quoted.push_back('\\');
      quoted.push_back(c);
    } else if (c == '\n') {
      quoted.append("\\n");
    } else if (c == '\t') {
      quoted.append("\\t");
    } else if (byte < 32 || byte == 127) {
      char octal[8];
      std::snprintf(octal, sizeof octal, "\\%03o", byte);
      quoted.append(octal);
    } else {
      quoted.push_back(c);
    }
  }
  quoted.push_back('"');
  return quoted;
}

}  // namespace

std::string UnifiedDiff(std::string_view path, std::string_view before, std::string_view after) {
  if (before == after) return {};
  const std::vector<std::string_view> a = SplitLines(before);
  const std::vector<std::string_view> b = SplitLines(after);
  std::unordered_map<std::string_view, int> ids;
  auto idsOf = [&](const std::vector<std::string_view>& lines) {
    std::vector<int> numbered;
    numbered.reserve(lines.size());
    for (std::string_view line : lines)
      numbered.push_back(ids.try_emplace(line, static_cast<int>(ids.size())).first->second);
    return numbered;
  };
  std::vector<int> aIds = idsOf(a);
  std::vector<int> bIds = idsOf(b);
  const LineComparison comparison(std::move(aIds), std::move(bIds));
  const std::vector<Change> changes = Changes(comparison.removed(), comparison.added());

  const std::string name = HeaderName(path);
  std::string out = "--- " + name + "\n+++ " + name + " (after tolv)\n";
  const auto n = static_cast<Index>(a.size());
  for (std::size_t first = 0; first < changes.size();) {
    // Changes whose contexts meet or overlap share one hunk.
    std::size_t last = first;
    while (last + 1 < changes.size() && changes[last + 1].aFrom - changes[last].aTo <= 2 * kContext)
      ++last;
    const Index aStart = std::max(Index{0}, changes[first].aFrom - kContext);
    const Index bStart = changes[first].bFrom - (changes[first].aFrom - aStart);
    const Index aEnd = std::min(n, changes[last].aTo + kContext);
    const Index bEnd = changes[last].bTo + (aEnd - changes[last].aTo);
    out += "@@ -" + Range(aStart, aEnd - aStart) + " +" + Range(bStart, bEnd - bStart) + " @@\n";
    Index i = aStart;
    for (std::size_t c = first; c <= last; ++c) {
      const Change& change = changes[c];
      for (; i < change.aFrom; ++i) AddLine(out, ' ', a[i]);
      for (Index k = change.aFrom; k < change.aTo; ++k) AddLine(out, '-', a[k]);
      for (Index k = change.bFrom; k < change.bTo; ++k) AddLine(out, '+', b[k]);
      i = change.aTo;
    }
    for (; i < aEnd; ++i) AddLine(out, ' ', a[i]);
    first = last + 1;
  }
  return out;
}

}  // namespace tolv
