// A list that knows its members without owning them: an object leaves it by being destroyed.
#pragma once

namespace inkcount {

template <typename T>
class RMRing {
 public:
  // A data member of T, declared after whatever keeps the ring alive.
  class Link {
   public:
    Link(RMRing& ring, T* owner) : owner_(owner), previous_(ring.head_.previous_), next_(&ring.head_) {
      previous_->next_ = next_->previous_ = this;
    }
    Link(const Link&) = delete;
    Link& operator=(const Link&) = delete;
    ~Link() {
      previous_->next_ = next_;
      next_->previous_ = previous_;
    }

   private:
    friend RMRing;
    Link() = default;

    T* owner_ = nullptr;
    Link* previous_ = this;
    Link* next_ = this;
  };

  // From the oldest member to the newest.
  template <typename Visit>
  void ForEach(Visit visit) const {
    for (const Link* link = head_.next_; link != &head_; link = link->next_) visit(*link->owner_);
  }

  // The oldest member for which `matches` holds, or null.
  template <typename Predicate>
  T* Find(Predicate matches) const {
    for (const Link* link = head_.next_; link != &head_; link = link->next_) {
      if (matches(*link->owner_)) return link->owner_;
    }
    return nullptr;
  }

 private:
  Link head_;
};

}  // namespace inkcount
