/*
 * Formats traffic records and forwards the public service calls to a ServiceCore, which holds the
 * state, so that the public header needs only a declaration of that class.
 */
#include "platform/net/service.h"

#include <cstdio>

#include "platform/net/service_core.h"

namespace platform::net {

std::string ToString(const TrafficRecord& r) {
  // Text that would be longer is cut at 159 characters. A reliable 42-byte message to client 3,
  // arriving at 1.5 without resends, reads "1.500000 c3 down", the kind, then "42 rel r0".
  char buf[160];
  std::snprintf(buf, sizeof buf, "%.6f c%u %s %s %zu %s%s r%d", r.time, r.client, r.toClient ? "down" : "up",
                ToString(r.kind), r.bytes, r.reliable ? "rel" : "unrel", r.lost ? " lost" : "", r.resends);
  return buf;
}

NetworkService::NetworkService(ServiceSettings settings) : core_(std::make_unique<ServiceCore>(std::move(settings))) {}
// Defaulted here, where ServiceCore is complete, because unique_ptr cannot delete a type that is
// only declared.
NetworkService::~NetworkService() = default;

void NetworkService::Advance(double now) { core_->Advance(now); }
double NetworkService::Now() const { return core_->Now(); }
void NetworkService::SetWeather(ClientId client, const LinkWeather& weather) { core_->SetWeather(client, weather); }
LinkWeather NetworkService::Weather(ClientId client) const { return core_->Weather(client); }
void NetworkService::DropClient(ClientId client, DisconnectCause cause) { core_->DropClient(client, cause); }
void NetworkService::SetTrafficLog(TrafficLogHook hook) { core_->SetTrafficLog(std::move(hook)); }
TrafficCounters NetworkService::Traffic(ClientId client) const { return core_->Traffic(client); }
std::vector<std::string> NetworkService::RoomNames(const std::string& gameVersion, const std::string& region) const {
  return core_->RoomNames(gameVersion, region);
}
const ServiceSettings& NetworkService::Settings() const { return core_->Settings(); }

}  // namespace platform::net
