#pragma once

namespace economy {

/// One ad network behind the mediation front. A network that cannot serve an ad tells the front,
/// which moves on to the next priority.
class adNetwork {
 public:
  virtual ~adNetwork() = default;
  virtual void init() = 0;
  virtual void loadAd() = 0;
  virtual void destroyAd() = 0;
};

}  // namespace economy
