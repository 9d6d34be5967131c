#pragma once
// The first message to every engine: the names under which ImageMagick knows the fonts that
// stand in for the twelve standard PDF fonts. The engine sends no reply to it.
#include "protocol/numerel.pb.h"

namespace numdesk {

numerel::RequestWrapper FontRequest();

}  // namespace numdesk
