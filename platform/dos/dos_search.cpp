/*
 * Numbers each searched directory permanently and keeps recent listings in a list that is reread
 * on demand.
 */
#include "platform/dos/dos_search.h"

#include <algorithm>

namespace pc {

uint32_t SearchListings::Begin(const DosPaths::Directory& dir) {
  auto [known, added] = numbers_.try_emplace(dir, uint32_t(directories_.size()));
  if (added) directories_.push_back(dir);
  uint32_t number = known->second;
  // Dropping the old listing first keeps numbers unique in the list; earlier searches of this
  // directory continue on the fresh one.
  kept_.remove_if([&](const Kept& kept) { return kept.number == number; });
  Keep(number);
  return number;
}

const std::vector<HostEntry>* SearchListings::Listing(uint32_t number) {
  if (number >= directories_.size()) return nullptr;
  auto kept = std::find_if(kept_.begin(), kept_.end(),
                           [&](const Kept& k) { return k.number == number; });
  if (kept == kept_.end()) return &Keep(number);
  // Moves the node without copying; the returned pointer lasts until that listing is dropped.
  kept_.splice(kept_.begin(), kept_, kept);
  return &kept_.front().entries;
}

const std::vector<HostEntry>& SearchListings::Keep(uint32_t number) {
  kept_.push_front(Kept{number, paths_.List(directories_[number])});
  if (kept_.size() > kKeptListings) kept_.pop_back();
  return kept_.front().entries;
}

}  // namespace pc
