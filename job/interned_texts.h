// interned_texts.h: texts kept once each and told apart by a number, for the link report's link
// texts and targets. The report looks one up for every link of a site, so the table is a flat
// array probed in place: one cache line for the slot, one for the text, nothing allocated for a
// text it already holds.
#ifndef ZOLVANE_JOB_INTERNED_TEXTS_H
#define ZOLVANE_JOB_INTERNED_TEXTS_H

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class InternedTexts {
 public:
  // The number of text, which is added when it is new; *added tells which (may be null).
  uint32_t Intern(std::string_view text, bool* added = nullptr) { return Intern(text, HashOf(text), added); }
  // The same with the text's HashOf worked out before, perhaps on another thread.
  uint32_t Intern(std::string_view text, uint32_t hash, bool* added = nullptr);
  static uint32_t HashOf(std::string_view text);
  const std::string& operator[](uint32_t id) const { return texts_[id]; }
  size_t size() const { return texts_.size(); }
  // Everything dropped, its room kept for the next texts.
  void Reset();
  // Everything dropped, its room given back.
  void Clear();

 private:
  struct Slot {
    uint32_t hash;
    uint32_t id_plus_one;  // 0: the slot is free
  };
  void Grow();

  std::vector<std::string> texts_;
  std::vector<Slot> slots_;  // a power of two in size, at most half full
};

#endif
