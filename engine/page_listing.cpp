// page_listing.cpp: the listing of one page's values, taken from the converted text as it
// streams through: each value's text once its bytes have passed, its line as the line ends before
// it are counted, and the anchors of the whole text.
#include "engine/page_listing.h"

#include <algorithm>
#include <utility>

namespace {

// The line ends among n bytes: every LF, and every CR that no LF follows (CR LF, CR alone and LF
// each end a line). The byte after the last is next, or none when next is negative. Every byte of
// every listed page comes through here: blocks are counted by compares without branches, which
// the compiler turns into vector code.
uint32_t LineEnds(const unsigned char* bytes, size_t n, int next) {
  if (n == 0) return 0;
  constexpr size_t kBlock = 255;  // a byte's count cannot overflow
  const size_t paired = n - 1;    // bytes whose next byte is among them
  uint32_t ends = 0;
  size_t at = 0;
  for (; at + kBlock <= paired; at += kBlock) {
    unsigned char block_ends = 0;
    for (size_t i = at; i < at + kBlock; ++i)
      block_ends += static_cast<unsigned char>((bytes[i] == '\n') | ((bytes[i] == '\r') & (bytes[i + 1] != '\n')));
    ends += block_ends;
  }
  for (; at < paired; ++at) ends += (bytes[at] == '\n') | ((bytes[at] == '\r') & (bytes[at + 1] != '\n'));
  const unsigned char last = bytes[paired];
  ends += last == '\n' || (last == '\r' && next != '\n');
  return ends;
}

}  // namespace

void PageListing::Start() {
  Restart();
  has_base_ = false;
  base_at_ = -1;
  base_href_.clear();
}

void PageListing::Restart() {
  values_.clear();
  texts_.clear();
  first_number_ = 0;
  base_value_ = std::string::npos;
  base_passed_ = false;
  anchors_.Reset();
  pending_.clear();
  pending_done_ = 0;
  hold_ = -1;
  streamed_ = 0;
  held_.clear();
  held_at_ = 0;
  counted_ = 0;
  line_ = 1;
  finished_ = false;
}

void PageListing::Clear() {
  Start();
  std::vector<ListedValue>().swap(values_);
  std::string().swap(texts_);
  std::string().swap(base_href_);
  std::vector<Pending>().swap(pending_);
  std::string().swap(held_);
  anchors_.Reset();
}

void PageListing::SetBase(int64_t page_at, std::string href) {
  has_base_ = true;
  base_at_ = page_at;
  base_href_ = std::move(href);
}

void PageListing::AddValue(int64_t begin, int64_t end, int64_t page_at) {
  if (begin > end) return;  // no text at all
  const Pending value{begin, end, page_at, has_base_ && page_at == base_at_, false, 0};
  // Values come in the order of their begins; one that does not is put in its place, after any
  // that begins where it does.
  auto place = pending_.end();
  if (!pending_.empty() && pending_.back().begin > begin) {
    place = std::upper_bound(pending_.begin() + static_cast<std::ptrdiff_t>(pending_done_), pending_.end(), begin,
                             [](int64_t at, const Pending& p) { return at < p.begin; });
  }
  pending_.insert(place, value);
}

void PageListing::SetTaker(Taker taker, void* context) {
  taker_ = taker;
  taker_context_ = context;
}

// The values listed so far go to the taker once they make a batch and the base's href is final.
void PageListing::HandOver() {
  constexpr size_t kBatchValues = 4096;
  constexpr size_t kBatchBytes = 1u << 20;
  if (!taker_ || (values_.size() < kBatchValues && texts_.size() < kBatchBytes)) return;
  if (has_base_ && base_value_ == std::string::npos && !base_passed_) return;
  taker_(taker_context_, *this);
  first_number_ += values_.size();
  values_.clear();
  texts_.clear();
}

void PageListing::Hold(int64_t begin) { hold_ = begin; }
void PageListing::Release() { hold_ = -1; }

// Counts the line ends before upto, from where the count stands; the bytes are those held and
// those of the piece that begins at piece_at.
void PageListing::CountLinesTo(int64_t upto, const char* piece, int64_t piece_at) {
  if (upto <= counted_) return;
  const auto byte_at = [&](int64_t at) -> int {
    if (at >= streamed_) return -1;
    if (at >= piece_at) return static_cast<unsigned char>(piece[at - piece_at]);
    return static_cast<unsigned char>(held_[static_cast<size_t>(at - held_at_)]);
  };
  if (counted_ < piece_at) {
    const int64_t stop = std::min(upto, piece_at);
    const auto* bytes = reinterpret_cast<const unsigned char*>(held_.data()) + (counted_ - held_at_);
    line_ += LineEnds(bytes, static_cast<size_t>(stop - counted_), byte_at(stop));
    counted_ = stop;
  }
  if (counted_ < upto) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(piece) + (counted_ - piece_at);
    line_ += LineEnds(bytes, static_cast<size_t>(upto - counted_), byte_at(upto));
    counted_ = upto;
  }
}

// The bytes [begin, end) of the converted text, from those held and the piece's.
void PageListing::CopyRange(int64_t begin, int64_t end, const char* piece, int64_t piece_at,
                            std::string& out) const {
  begin = std::max(begin, held_at_);
  if (begin < piece_at) {
    const int64_t stop = std::min(end, piece_at);
    out.append(held_, static_cast<size_t>(begin - held_at_), static_cast<size_t>(stop - begin));
    begin = stop;
  }
  if (begin < end) out.append(piece + (begin - piece_at), static_cast<size_t>(end - begin));
}

// Gives each pending value whose first byte has passed its line, and lists, in order, those
// whose last byte has.
void PageListing::TakeWhole(const char* piece, int64_t piece_at) {
  for (size_t i = pending_done_; i < pending_.size(); ++i) {
    Pending& value = pending_[i];
    if (value.lined) continue;
    if (value.begin >= streamed_ && !(finished_ && value.begin == streamed_)) break;
    CountLinesTo(value.begin, piece, piece_at);
    value.line = line_;
    value.lined = true;
  }
  while (pending_done_ < pending_.size()) {
    const Pending& value = pending_[pending_done_];
    if (!value.lined || value.end > streamed_) break;
    const size_t text_at = texts_.size();
    CopyRange(value.begin, value.end, piece, piece_at, texts_);
    if (value.base && base_value_ == std::string::npos) {
      base_value_ = first_number_ + values_.size();
      base_href_.assign(texts_, text_at, std::string::npos);
    }
    if (has_base_ && value.page_at > base_at_) base_passed_ = true;
    values_.push_back(ListedValue{text_at, texts_.size() - text_at, value.line});
    ++pending_done_;
  }
  if (pending_done_ == pending_.size()) {
    pending_.clear();
    pending_done_ = 0;
  } else if (pending_done_ > 4096) {
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(pending_done_));
    pending_done_ = 0;
  }
}

// Keeps the converted text from from on (its bytes held so far and the piece's), and nothing
// before it.
void PageListing::KeepFrom(int64_t from, const char* piece, int64_t piece_at, size_t piece_length) {
  from = std::max(from, held_at_);
  if (from >= piece_at) {
    held_.assign(piece + (from - piece_at), static_cast<size_t>(streamed_ - from));
  } else {
    held_.erase(0, static_cast<size_t>(from - held_at_));
    held_.append(piece, piece_length);
  }
  held_at_ = from;
}

void PageListing::TakeOutput(const char* bytes, size_t length) {
  if (length == 0 || finished_) return;
  anchors_.Feed(bytes, length);
  const int64_t piece_at = streamed_;
  streamed_ += static_cast<int64_t>(length);
  TakeWhole(bytes, piece_at);
  // The last byte's line end waits for the byte after it; a held value's line for its listing.
  int64_t count_to = streamed_ - 1;
  if (hold_ >= 0) count_to = std::min(count_to, hold_);
  CountLinesTo(count_to, bytes, piece_at);
  int64_t needed = counted_;
  if (pending_done_ < pending_.size()) needed = std::min(needed, pending_[pending_done_].begin);
  if (hold_ >= 0) needed = std::min(needed, hold_);
  KeepFrom(needed, bytes, piece_at, length);
  HandOver();
}

void PageListing::Finish() {
  if (finished_) return;
  finished_ = true;
  const int64_t end = streamed_;
  TakeWhole(nullptr, end);
  // A value that the text does not hold whole is no link of it.
  pending_.clear();
  pending_done_ = 0;
  anchors_.End();
  std::string().swap(held_);
  held_at_ = end;
}
