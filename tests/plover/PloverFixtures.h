// Quake models for plover's tests, written with the data generator's writers, and a temporary
// folder to put them in.
#pragma once

#include "QuakeModelWriter.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

// An MD2 model of `frames` frames with five vertices: vertex i of frame f lies at bytes
// (10 i, f, 0) with scale 1 and translate 0 and has normal i.
inline TMD2OutModel FiveVertexMD2(size_t frames = 198) {
    TMD2OutModel model;
    for (size_t f = 0; f < frames; ++f) {
        TMD2OutFrame frame;
        for (uint8_t i = 0; i < 5; ++i)
            frame.Vertices.push_back({static_cast<uint8_t>(10 * i), static_cast<uint8_t>(f), 0, i});
        model.Frames.push_back(frame);
    }
    return model;
}

// A packet over vertices 0 .. n-1 with texture coordinates (i, -i).
inline TMD2OutCommand Packet(bool fan, int n) {
    TMD2OutCommand c;
    c.Fan = fan;
    for (int i = 0; i < n; ++i)
        c.Vertices.push_back({static_cast<float>(i), static_cast<float>(-i), i});
    return c;
}

// One MD3 surface over a unit square of four vertices (two triangles) with `frames` frames;
// vertex i of frame f lies at corner i of the square, (0, 0), (1, 0), (1, 1), (0, 1), lifted to
// z = f, with normal bytes (0, 0) (that is +z).
inline TMD3OutSurface SquareSurface(const std::string& name, int frames = 1) {
    TMD3OutSurface s;
    s.Name = name;
    s.Frames = frames;
    s.Vertices = 4;
    s.Triangles = {{0, 1, 2}, {0, 2, 3}};
    s.TexCoords = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int f = 0; f < frames; ++f)
        for (int i = 0; i < 4; ++i) {
            s.Positions.push_back({static_cast<int16_t>(i == 1 || i == 2 ? 64 : 0),
                                   static_cast<int16_t>(i >= 2 ? 64 : 0),
                                   static_cast<int16_t>(64 * f)});
            s.Normals.push_back({0, 0});
        }
    return s;
}

// An MD3 model of `frames` frames with the given tags in every frame (tag t of frame f at
// origin (t, f, 0)) and one square surface.
inline TMD3OutModel SquareMD3(int frames, const std::vector<std::string>& tags,
                              const std::string& surface = "s_square") {
    TMD3OutModel m;
    m.Frames = frames;
    for (int f = 0; f < frames; ++f) {
        std::vector<TMD3OutTag> frameTags;
        for (size_t t = 0; t < tags.size(); ++t) {
            TMD3OutTag tag;
            tag.Name = tags[t];
            tag.Origin = {static_cast<float>(t), static_cast<float>(f), 0};
            frameTags.push_back(tag);
        }
        m.Tags.push_back(frameTags);
    }
    m.Surfaces = {SquareSurface(surface, frames)};
    return m;
}

// A fresh folder below the system's temporary folder, removed with the object.
class TTempFolder {
  public:
    TTempFolder() {
        static int counter = 0;
        Path = std::filesystem::temp_directory_path() /
               ("plover-test-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
        std::filesystem::create_directories(Path);
    }
    ~TTempFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(Path, ignored);
    }
    TTempFolder(const TTempFolder&) = delete;
    TTempFolder& operator=(const TTempFolder&) = delete;
    std::string operator/(const std::string& name) const { return (Path / name).string(); }
    std::string Folder() const { return Path.string() + "/"; }
    void Write(const std::string& name, const std::vector<uint8_t>& bytes) const {
        std::ofstream(Path / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
    }
    void WriteText(const std::string& name, const std::string& text) const {
        std::ofstream(Path / name, std::ios::binary) << text;
    }
    std::filesystem::path Path;
};
