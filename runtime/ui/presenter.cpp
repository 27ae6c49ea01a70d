#include "runtime/ui/presenter.h"

#include <algorithm>

namespace zix::ui {

void Presenter::AddOverlay(PresenterOverlay* overlay, int order) {
  RemoveOverlay(overlay);
  auto it = std::upper_bound(overlays_.begin(), overlays_.end(), order,
                             [](int o, const OrderedOverlay& entry) { return o < entry.order; });
  overlays_.insert(it, {overlay, order});
}

void Presenter::RemoveOverlay(PresenterOverlay* overlay) {
  std::erase_if(overlays_, [overlay](const OrderedOverlay& entry) { return entry.overlay == overlay; });
}

void Presenter::DrawOverlays(UIDrawContext& context) {
  const std::vector<OrderedOverlay> overlays = overlays_;  // an overlay may remove itself
  for (const OrderedOverlay& entry : overlays) {
    const bool still_added = std::any_of(overlays_.begin(), overlays_.end(),
                                         [&](const OrderedOverlay& e) { return e.overlay == entry.overlay; });
    if (still_added) entry.overlay->DrawOverlay(context);
  }
}

}  // namespace zix::ui
