#include "services/service_layer.hpp"

namespace tavrel {

CriticalErrorAnswer CriticalErrorHandler(void* layer) {
  static_cast<GuardedLayer*>(layer)->critical_error_signal = true;
  return CriticalErrorAnswer::kIgnore;
}

ServiceGuard::ServiceGuard(GuardedLayer& layer)
    : layer_(layer), saved_(layer.process.GetCriticalErrorVector()) {
  layer_.process.SetCriticalErrorVector(
      CriticalErrorVector{&CriticalErrorHandler, &layer_});
  layer_.critical_error_signal = false;
}

ServiceGuard::~ServiceGuard() { layer_.process.SetCriticalErrorVector(saved_); }

bool ToPathText(ServiceLayer& services, std::string_view text) {
  if (text.empty() || text.size() > services.limits.path_text) {
    return false;
  }
  services.PathBuffer.assign(text);
  return true;
}

}  // namespace tavrel
