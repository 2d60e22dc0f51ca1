// INTERLEVEL definition texts (see the header).
#include "support/interlevel_builder.h"

#include <cstdio>

#include "support/sbardef_builder.h"

namespace kvtest
{

// Puts definition texts together from the inside out: frames go into a layer, layers into the
// lump. Callers pass frames, layers and conditions as complete JSON arrays, brackets included.
// Names are pasted in unescaped, so they must hold no quotes or backslashes.
std::string InterlevelLump(const std::string &music, const std::string &background, const std::string &layers)
{
    return JsonLump("interlevel", "1.0.0",
                    R"({"music": ")" + music + R"(", "backgroundimage": ")" + background + R"(", "layers": )" +
                        layers + "}");
}

std::string InterlevelLayer(int x, int y, const std::string &frames, const std::string &anim_conditions,
                            const std::string &layer_conditions)
{
    std::string anim = R"({"x": )" + std::to_string(x) + R"(, "y": )" + std::to_string(y) +
                       R"(, "frames": )" + frames;
    // Empty conditions leave the key out altogether instead of writing an empty array.
    if (!anim_conditions.empty())
    {
        anim += R"(, "conditions": )" + anim_conditions;
    }
    anim += "}";
    std::string layer = R"({"anims": [)" + anim + "]";
    if (!layer_conditions.empty())
    {
        layer += R"(, "conditions": )" + layer_conditions;
    }
    return layer + "}";
}

std::string InterlevelFrame(const std::string &image, int type, double duration, double maxduration)
{
    // snprintf cuts the text at 159 characters, so the image name has to be short enough to leave
    // room for the closing brace.
    char text[160];
    std::snprintf(text, sizeof(text), R"({"image": "%s", "type": %d, "duration": %g, "maxduration": %g})",
                  image.c_str(), type, duration, maxduration);
    return text;
}

std::string SampleInterlevel(void)
{
    // The first layer has its conditions on the animation, the second on the layer itself, so both
    // optional keys occur. The type 0x1000 is written in decimal, as 4096.
    return InterlevelLump(
        "D_ILMUS", "ILBACK",
        "[" +
            InterlevelLayer(10, 20,
                            "[" + InterlevelFrame("ILFRM0", 2, 0.5, 0) + ", " + InterlevelFrame("ILFRM1", 4, 0.2, 1.5) +
                                "]",
                            R"([{"condition": 1, "param": 0}])") +
            ", " +
            InterlevelLayer(100, 120, "[" + InterlevelFrame("ILFRM1", 0x1000, 2, 0) + "]", "",
                            R"([{"condition": 7, "param": 0}, {"condition": 3, "param": 1}])") +
            "]");
}

} // namespace kvtest
