// The renderer's start-up over the lump directory as it stands: colormaps
// found again, textures, flats and lights, then the sprite frame tables as
// the play set-up makes them (its switch and animation lists want textures
// the fixtures do not have).
#pragma once

namespace kvtest
{

void StartRenderer();

// For a test that walks a level without starting the renderer, as in a
// process where nothing has: the clip row store and the texture tables that
// an earlier test's start left (made for a lump directory since closed) are
// hidden for the scope and put back at its end.  Walls are then dropped
// (the renderer says so once) and the level's textures are not found.
struct RendererNotStarted
{
    RendererNotStarted();
    ~RendererNotStarted();
    RendererNotStarted(const RendererNotStarted &) = delete;
    RendererNotStarted &operator=(const RendererNotStarted &) = delete;

  private:
    int *openings_, *lastopening_;
    int maxopenings_, numtextures_;
};

} // namespace kvtest
