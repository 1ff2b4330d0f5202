//===- KeptItems.h - A few items kept for reuse, without a lock -*- C++ -*-===//
//
// Some objects cost more to make than the work they serve (a target
// machine, a context, a large block): a finished user gives its object
// back here and the next one takes it. The library takes no lock, so the
// items sit in a few atomic slots: an item is taken by exchange and looked
// at only once it is the taker's own, and it is given back into an empty
// slot by compare-exchange. More users at once than slots simply make
// objects that are not kept.
//
//===----------------------------------------------------------------------===//
#pragma once

#include <atomic>
#include <cstddef>

namespace pxc {

// Drop frees an item the slots do not keep: a stateless callable taking
// a T *.
template <typename T, size_t SlotCount, typename Drop> class KeptItems {
public:
  KeptItems() = default;
  KeptItems(const KeptItems &) = delete;
  KeptItems &operator=(const KeptItems &) = delete;
  ~KeptItems() {
    for (std::atomic<T *> &Slot : Slots)
      if (T *Item = Slot.exchange(nullptr, std::memory_order_acq_rel))
        Drop()(Item);
  }

  // The first kept item Fits accepts, null when none does. An item it
  // refuses is kept again, or dropped when every slot has filled.
  template <typename FitsFn> T *take(FitsFn Fits) {
    for (std::atomic<T *> &Slot : Slots) {
      if (!Slot.load(std::memory_order_relaxed))
        continue;
      T *Item = Slot.exchange(nullptr, std::memory_order_acq_rel);
      if (!Item)
        continue;
      if (Fits(Item))
        return Item;
      keepOrDrop(Item);
    }
    return nullptr;
  }
  T *take() {
    return take([](T *) { return true; });
  }

  // Keeps Item; false, with Item still the caller's, when every slot is full.
  bool give(T *Item) {
    for (std::atomic<T *> &Slot : Slots) {
      T *Empty = nullptr;
      if (Slot.compare_exchange_strong(Empty, Item, std::memory_order_acq_rel))
        return true;
    }
    return false;
  }
  // Keeps Item, or drops it when every slot is full.
  void keepOrDrop(T *Item) {
    if (!give(Item))
      Drop()(Item);
  }

  size_t count() const {
    size_t Count = 0;
    for (const std::atomic<T *> &Slot : Slots)
      Count += Slot.load(std::memory_order_acquire) != nullptr;
    return Count;
  }

private:
  std::atomic<T *> Slots[SlotCount] = {};
};

} // namespace pxc
