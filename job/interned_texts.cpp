// interned_texts.cpp: open addressing with linear probing over a power-of-two array of slots,
// each holding its text's hash so that most probes compare no text.
#include "job/interned_texts.h"

#include <algorithm>
#include <functional>

uint32_t InternedTexts::HashOf(std::string_view text) {
  const size_t hash = std::hash<std::string_view>()(text);
  // Widened first: size_t is 32 bits on 32-bit Windows, where a shift by 32 is undefined.
  const uint64_t wide = hash;
  return static_cast<uint32_t>(wide ^ (wide >> 32));
}

uint32_t InternedTexts::Intern(std::string_view text, uint32_t hash, bool* added) {
  if (added) *added = false;
  if ((texts_.size() + 1) * 2 > slots_.size()) Grow();
  const size_t mask = slots_.size() - 1;
  for (size_t at = hash & mask;; at = (at + 1) & mask) {
    Slot& slot = slots_[at];
    if (slot.id_plus_one == 0) {
      slot.hash = hash;
      slot.id_plus_one = static_cast<uint32_t>(texts_.size()) + 1;
      texts_.emplace_back(text);
      if (added) *added = true;
      return slot.id_plus_one - 1;
    }
    if (slot.hash == hash && texts_[slot.id_plus_one - 1] == text) return slot.id_plus_one - 1;
  }
}

void InternedTexts::Grow() {
  std::vector<Slot> grown(slots_.empty() ? 64 : slots_.size() * 2, Slot{0, 0});
  const size_t mask = grown.size() - 1;
  for (const Slot& slot : slots_) {
    if (slot.id_plus_one == 0) continue;
    size_t at = slot.hash & mask;
    while (grown[at].id_plus_one != 0) at = (at + 1) & mask;
    grown[at] = slot;
  }
  slots_.swap(grown);
}

void InternedTexts::Reset() {
  texts_.clear();
  std::fill(slots_.begin(), slots_.end(), Slot{0, 0});
}

void InternedTexts::Clear() {
  std::vector<std::string>().swap(texts_);
  std::vector<Slot>().swap(slots_);
}
