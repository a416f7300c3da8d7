// The three scene documents of the demo's timeline.
#pragma once

#include <string>

namespace datagen {

std::string BuildMegtolt();        // 0 s to 10 s: the field fills with light, in silence
std::string BuildMegpirosodik();   // 10 s to 17.37 s: the music starts, everything turns red
std::string BuildEnd();            // 17.37 s to 48.37 s: the finale

}  // namespace datagen
