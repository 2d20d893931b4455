#pragma once
// A map's placed content as scene components: each carries the record it was built from, so the
// features that use it (physics, navigation, flags, kits, bots) read their settings there.
#include "match/map_data.h"
#include "platform/core/component.h"

template <typename Record>
class zt_MapObject : public platform::Component {
 public:
  Record data;
};

using zt_MapGeometry = zt_MapObject<MapBox>;
using zt_MapFlag = zt_MapObject<MapFlag>;
using zt_MapControlPoint = zt_MapObject<MapControlPoint>;
using zt_MapBombSite = zt_MapObject<MapBombSite>;
using zt_MapLadder = zt_MapObject<MapLadder>;
using zt_MapJumpPlatform = zt_MapObject<MapJumpPlatform>;
using zt_MapDamageArea = zt_MapObject<MapDamageArea>;
using zt_MapKit = zt_MapObject<MapKit>;
using zt_MapCoverPoint = zt_MapObject<MapCoverPoint>;
