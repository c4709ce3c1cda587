/*
 * Looks up the factory tavro_track_imaging in the module tavro_tracking and owns the instance it
 * makes; when the lookup yields null, so does this.
 */
#include "analysis/TrackImaging.h"

#include "platform/util/Module.h"

std::unique_ptr<TrackImaging> makeTrackImaging(QString* error)
{
    using Make = TrackImaging* (*)();
    const auto make = reinterpret_cast<Make>(fw::moduleFunction("tavro_tracking", "tavro_track_imaging", error));
    return make ? std::unique_ptr<TrackImaging>(make()) : nullptr;
}
