// The 3DS reader: what each chunk fills, the steps after reading, and files that are cut short,
// corrupted or inconsistent.
#include "kestrel/gl3ds.h"
#include "Model3DSFixtures.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// Runs the whole load path on bytes that the fixtures build, so pivots are already applied and
// normals computed in what it returns. An exception from Load3DSData leaves no model to return;
// the test of another version therefore calls that function on a model of its own, and the tests
// of broken files run the separate steps instead.
TAll3DSMesh Load(const std::vector<uint8_t>& bytes) {
    TAll3DSMesh model;
    Load3DSData(bytes, model);
    return model;
}

// Everything a drawer or a later step relies on holds for the model.
void ExpectConsistent(const TAll3DSMesh& model) {
    // Entry 0 is the nameless material that unknown names resolve to, so even a model read from no
    // data has one. ASSERT leaves this helper alone, not the test that called it; the caller goes
    // on with its own checks.
    ASSERT_GE(model.Materials.size(), 1u);
    for (const T3DSMesh& mesh : model.Meshes) {
        // The counts are stored beside the vectors, so a reader that cuts a list short or drops a
        // face has to correct both. A count left at the file's claim would send a drawer past the
        // end.
        EXPECT_EQ(static_cast<size_t>(mesh.VertexCount), mesh.Vertices.size());
        EXPECT_EQ(mesh.IndexCount, mesh.Indices.size());
        EXPECT_LE(mesh.Name.size(), 19u);
        for (uint16_t i : mesh.Indices)
            EXPECT_LT(i, mesh.Vertices.size());
        // Face materials are optional, but when present there is one for each triangle, hence
        // three indices to an entry: the cube's 12 faces have 12 materials and 36 indices.
        if (!mesh.FaceMaterials.empty()) {
            EXPECT_EQ(mesh.FaceMaterials.size() * 3, mesh.Indices.size());
        }
        for (uint16_t m : mesh.FaceMaterials)
            EXPECT_LT(m, model.Materials.size());
        if (!mesh.Normals.empty()) {
            EXPECT_EQ(mesh.Normals.size(), mesh.Vertices.size());
        }
    }
}

TEST(Load3DS, TriangleIsStoredReversedWithTheFilesNormal) {
    const TAll3DSMesh model = Load(Make3DS({UnitTriangle()}));
    ASSERT_EQ(model.Meshes.size(), 1u);
    EXPECT_EQ(model.Version, 3);
    EXPECT_EQ(model.MeshCount, 1);
    const T3DSMesh& mesh = model.Meshes[0];
    EXPECT_EQ(mesh.Name, "tri");
    EXPECT_EQ(mesh.VertexCount, 3);
    EXPECT_EQ(mesh.IndexCount, 3u);
    // The corners 0, 1, 2 are stored as 2, 1, 0, while the normal is still that of the order in
    // the file. Computed from the stored order it would point the other way, to (0, 0, -1).
    EXPECT_EQ(mesh.Indices, (std::vector<uint16_t>{2, 1, 0}));
    for (const TVector3f& n : mesh.Normals)
        EXPECT_EQ(n, (TVector3f{0, 0, 1}));
}

TEST(Load3DS, CubeCornersKeepTheNormalOfTheLastFaceUsingThem) {
    // Normals are not averaged: a face overwrites whatever its corners had before, so the order of
    // the faces in the fixture decides the result. Reordering them there changes the values
    // expected here.
    const TAll3DSMesh model = Load(Make3DS({Cube()}));
    // Corners with x = 0 are last used by a face of the x = 0 side, the others by x = 1.
    const float lastX[8] = {-1, 1, -1, 1, -1, 1, -1, 1};
    ASSERT_EQ(model.Meshes[0].Normals.size(), 8u);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(model.Meshes[0].Normals[i], (TVector3f{lastX[i], 0, 0})) << i;
}

TEST(Load3DS, VertexUsedByNoFaceKeepsZeroNormal) {
    TMeshFixture mesh = UnitTriangle();
    // This vertex gets index 3, one past the triangle's corners 0 to 2. The normals still need a
    // slot for it, because they are looked up by vertex index.
    mesh.Vertices.push_back({5, 5, 5});
    const TAll3DSMesh model = Load(Make3DS({mesh}));
    EXPECT_EQ(model.Meshes[0].Normals[3], (TVector3f{}));
}

TEST(Load3DS, ColoursFromBothChunkKindsAndTheLastTarget) {
    const TAll3DSMesh model = Load(Make3DS({}, {"Grass"}));
    // MaterialCount holds the materials of the file, while the vector has the nameless entry in
    // front as well. The file's first material is therefore at index 1 and not 0.
    ASSERT_EQ(model.MaterialCount, 1);
    ASSERT_EQ(model.Materials.size(), 2u);
    EXPECT_EQ(model.Materials[0].Name, "");
    const T3DSMaterial& m = model.Materials[1];
    EXPECT_EQ(m.Name, "Grass");
    EXPECT_TRUE(m.HasColor);
    EXPECT_EQ(m.Ambient, (TColor3f{0.99609375f, 0.5f, 0.0f})); // bytes are divided by 256
    // The 1.0 shows that this colour came from the other chunk kind, stored as floats: a byte
    // divided by 256 gives at most 255 / 256 = 0.99609375, the red of the ambient colour above.
    EXPECT_EQ(m.Diffuse, (TColor3f{0.25f, 0.5f, 1.0f}));
    EXPECT_FALSE(m.AmbientTarget);
    EXPECT_TRUE(m.DiffuseTarget); // the diffuse chunk came last
}

TEST(Load3DS, FaceMaterialGroupsNameMaterialsWithoutRegardToCase) {
    TMeshFixture mesh = Cube();
    mesh.Groups = {{"ROCK", {0, 1, 11}}, {"nothing", {2}}, {"grass", {3, 4000}}};
    const TAll3DSMesh model = Load(Make3DS({mesh}, {"Grass", "Rock"}));
    const T3DSMesh& m = model.Meshes[0];
    EXPECT_EQ(m.MaterialNames, (std::vector<std::string>{"ROCK", "nothing", "grass"}));
    // Grass is material 1 and Rock 2. Faces 0, 1 and 11 get 2 and face 3 gets 1; face 2 gets 0
    // because no material is called "nothing", and faces in no group have 0 too. Face 4000 lies
    // beyond the cube's 12 faces and is ignored.
    EXPECT_EQ(m.FaceMaterials, (std::vector<uint16_t>{2, 2, 0, 1, 0, 0, 0, 0, 0, 0, 0, 2}));
    EXPECT_EQ(Find3DSMaterial(model, "rOCk"), 2u);
    EXPECT_EQ(Find3DSMaterial(model, "missing"), 0u);
    // The answer 0 also means "not found", and a default-constructed model has no entry 0. Callers
    // may index with the result only after the reader has filled the materials.
    EXPECT_EQ(Find3DSMaterial(TAll3DSMesh{}, "Rock"), 0u);
}

// The first of two materials whose names differ only in case is the one found; a group naming a
// material that comes later in the file finds none yet.
TEST(Load3DS, FaceGroupsFindTheFirstMaterialOfTheirNameReadSoFar) {
    TMeshFixture mesh = UnitTriangle();
    mesh.Groups = {{"sand", {0}}};
    TChunk3DSWriter w;
    w.Open(0x4D4D);
    w.VersionChunk(3);
    w.Open(0x3D3D);
    for (const char* name : {"Sand", "SAND", "clay"})
        WriteMaterial(w, name, {1, 2, 3}, {0, 0, 0});
    WriteMesh(w, mesh);
    // The group is resolved while the mesh is read and not looked up again later. "late" is
    // written after this mesh, so its face stays at 0 although the finished model does hold that
    // material.
    mesh.Groups = {{"late", {0}}};
    WriteMesh(w, mesh);
    WriteMaterial(w, "late", {1, 2, 3}, {0, 0, 0});
    w.Close();
    w.Close();
    const TAll3DSMesh model = Load(w.Bytes);
    ASSERT_EQ(model.Meshes.size(), 2u);
    EXPECT_EQ(model.Meshes[0].FaceMaterials, std::vector<uint16_t>{1});
    EXPECT_EQ(model.Meshes[1].FaceMaterials, std::vector<uint16_t>{0});
}

// An object chunk that holds nothing but its name gets no entry; objects that hold anything (a
// light, an empty triangle mesh) keep theirs, in file order.
TEST(Load3DS, ObjectsHoldingOnlyTheirNameGetNoEntry) {
    TChunk3DSWriter w;
    w.Open(0x4D4D);
    w.VersionChunk(3);
    w.Open(0x3D3D);
    // With child 0 the object holds just its name; any other value adds one empty chunk of that
    // id, which is enough for the object to get an entry.
    const auto object = [&](const char* name, uint16_t child) {
        w.Open(0x4000);
        w.Text(name);
        if (child) {
            w.Open(child);
            w.Close();
        }
        w.Close();
    };
    object("nothing", 0);
    WriteMesh(w, UnitTriangle());
    object("empty", 0);
    object("light", 0x4600);
    object("empty mesh", 0x4100);
    object("last", 0);
    w.Close();
    WritePivots(w, {{1, 2, 3}});
    w.Close();
    const TAll3DSMesh model = Load(w.Bytes);
    std::vector<std::string> names;
    for (const T3DSMesh& mesh : model.Meshes)
        names.push_back(mesh.Name);
    EXPECT_EQ(names, (std::vector<std::string>{"tri", "light", "empty mesh"}));
    // "nothing" comes first in the file but has no entry, so the first pivot goes to "tri". Were
    // the empty object kept, it would take this pivot.
    EXPECT_EQ(model.Meshes[0].Pivot, (TVector3f{1, 2, 3}));
    // Three entries but a count of 2: the light has an entry without being counted as a mesh. Code
    // that walks the entries has to use Meshes.size().
    EXPECT_EQ(model.MeshCount, 2);
}

TEST(Load3DS, MeshesAreMovedByTheirKeyframerPivots) {
    TMeshFixture second = UnitTriangle();
    second.Name = "second";
    const TAll3DSMesh model =
        Load(Make3DS({UnitTriangle(), second}, {}, {{1, 2, 3}, {0, 1, 0}, {9, 9, 9}}));
    ASSERT_EQ(model.Meshes.size(), 2u); // the third pivot has no mesh and is dropped
    EXPECT_EQ(model.Meshes[0].Pivot, (TVector3f{1, 2, 3}));
    // The pivot is subtracted from each vertex: corner (1, 0, 0) less (1, 2, 3) is (0, -2, -3). In
    // the second mesh, corner (0, 1, 0) is its own pivot and lands on the origin.
    EXPECT_EQ(model.Meshes[0].Vertices[1], (TVector3f{0, -2, -3}));
    EXPECT_EQ(model.Meshes[1].Vertices[2], (TVector3f{0, 0, 0}));
}

TEST(Load3DS, LongNamesKeepTheirFirst19Characters) {
    TMeshFixture mesh = UnitTriangle();
    mesh.Name = "abcdefghijklmnopqrstuvwxyz";
    EXPECT_EQ(Load(Make3DS({mesh})).Meshes[0].Name, "abcdefghijklmnopqrs");
}

TEST(Load3DS, OtherVersionStopsReadingAndRaisesAfterFilling) {
    TChunk3DSWriter w;
    w.Open(0x4D4D);
    w.Open(0x3D3D);
    WriteMesh(w, UnitTriangle());
    w.Close();
    w.VersionChunk(2);
    w.Open(0x3D3D);
    WriteMesh(w, Cube());
    w.Close();
    w.Close();
    TAll3DSMesh model;
    try {
        Load3DSData(w.Bytes, model);
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Wrong 3DS Version");
    }
    EXPECT_EQ(model.Version, 2);
    ASSERT_EQ(model.Meshes.size(), 1u); // the cube after the version chunk is not read
    // The exception is raised after the normals step, so a caller that catches it still has a
    // finished model of what came before the version chunk.
    EXPECT_EQ(model.Meshes[0].Normals.size(), 3u);
}

TEST(Load3DS, MissingFileRaisesWithItsName) {
    TAll3DSMesh model;
    try {
        Load3DSFile("no/such/terrain.3ds", model);
        FAIL() << "no exception";
    } catch (const EFOpenError& e) {
        EXPECT_NE(std::string(e.what()).find("no/such/terrain.3ds"), std::string::npos);
    }
}

// A folder named like the model fails with the program's own message, not a library's text.
TEST(Load3DS, FolderRaisesTheProgramsOwnMessage) {
    // The process id in the path keeps test runs going on at the same time from removing each
    // other's folder.
    const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                         ("gl3ds-" + std::to_string(::getpid())) / "terrain.3ds";
    std::filesystem::create_directories(folder);
    TAll3DSMesh model;
    try {
        Load3DSFile(folder, model);
        // ADD_FAILURE lets the test go on, so the folder is removed below even when nothing is
        // thrown; FAIL would return here and leave it behind.
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(e.what(), "Cannot read file \"" + folder.string() + "\". Is a directory");
    }
    std::filesystem::remove_all(folder.parent_path());
}

TEST(Load3DS, LoadingAgainStartsFromAnEmptyModel) {
    // The first load leaves three materials, the nameless one and two from the file. The second
    // file has none, so anything above one material afterwards is left over from the first.
    TAll3DSMesh model = Load(Make3DS({Cube()}, {"a", "b"}));
    Load3DSData(Make3DS({UnitTriangle()}), model);
    EXPECT_EQ(model.Meshes.size(), 1u);
    EXPECT_EQ(model.Materials.size(), 1u);
    EXPECT_EQ(model.MaterialCount, 0);
}

// Files that are inconsistent or broken in one place: what the model holds afterwards.
struct TBrokenCase {
    const char* What;
    // A function and not the bytes themselves, so that a file is built when its case runs and not
    // while the static table is set up.
    std::vector<uint8_t> (*Make)();
    size_t Meshes, Vertices, Faces; // of the first mesh when meshes > 0
};

std::vector<uint8_t> CountsLargerThanData() {
    TChunk3DSWriter w;
    w.Open(0x4D4D);
    w.VersionChunk(3);
    w.Open(0x4000);
    w.Text("m");
    w.Open(0x4100);
    w.Open(0x4110);
    w.U16(1000); // two vertices follow
    w.Vector(0, 0, 0);
    w.Vector(1, 0, 0);
    w.Close();
    w.Open(0x4120);
    w.U16(50); // one face follows
    // A face record is four words: corners 0, 1, 1 and a last word that is no corner. The corners
    // stay below the two vertices really read, so this face must survive.
    for (uint16_t v : {0, 1, 1, 0})
        w.U16(v);
    w.Close();
    w.Close();
    w.Close();
    w.Close();
    return w.Bytes;
}

std::vector<uint8_t> FaceIndicesBeyondVertices() {
    TMeshFixture mesh = UnitTriangle();
    // With three vertices only the first and third faces are valid: 3 is one past the last index
    // and 65535 is the greatest a 16-bit index can hold. The group covers the dropped faces too,
    // so that their materials have to go with them.
    mesh.Faces = {{0, 1, 2}, {0, 1, 3}, {2, 1, 0}, {65535, 0, 1}};
    mesh.Groups = {{"b", {0, 1, 2, 3}}};
    return Make3DS({mesh}, {"a", "b"});
}

std::vector<uint8_t> ChunkLongerThanItsParent() {
    std::vector<uint8_t> bytes = Make3DS({UnitTriangle(), Cube()});
    // The first vertex list claims 1000 bytes more: it is cut at its triangle mesh's end.
    const std::vector<uint8_t> vertexList = {0x10, 0x41};
    // Ids are stored low byte first, so 0x4110 is searched for as 10 41, and the bytes after it
    // are the low end of the length. The longer claim swallows the face list behind the vertices:
    // the mesh keeps 3 vertices and has no faces, while the cube after it is still read.
    auto at = std::search(bytes.begin(), bytes.end(), vertexList.begin(), vertexList.end());
    at[2] = static_cast<uint8_t>(at[2] + 0xE8);
    at[3] = static_cast<uint8_t>(at[3] + 0x03);
    return bytes;
}

std::vector<uint8_t> ChunkShorterThanItsHeader() {
    std::vector<uint8_t> bytes = Make3DS({UnitTriangle()});
    // Offset 6 is just behind the root's header of a 2-byte id and a 4-byte length. A length of 3
    // cannot even cover the chunk's own header, so there is no telling where the next one starts,
    // and nothing after it is read.
    bytes.insert(bytes.begin() + 6, {0x02, 0x00, 0x03, 0x00, 0x00, 0x00}); // a 3-byte chunk
    return bytes;
}

std::vector<uint8_t> ChunksBeforeTheirOwner() {
    TChunk3DSWriter w;
    w.Open(0x4D4D);
    w.VersionChunk(3);
    w.Open(0x4110); // no named object yet
    w.U16(1);
    w.Vector(1, 2, 3);
    w.Close();
    w.Open(0xA010); // no material yet
    w.ColorBytes(1, 2, 3);
    w.Close();
    w.Open(0xB002);
    w.Open(0xB013); // a node without a mesh
    w.Vector(1, 1, 1);
    w.Close();
    w.Close();
    w.Close();
    return w.Bytes;
}

std::vector<uint8_t> FileEndsInsideAHeader() {
    std::vector<uint8_t> bytes = Make3DS({UnitTriangle()});
    // These bytes are a whole id, 0x4000, and one of its four length bytes, placed after the root
    // chunk. The triangle read before them must stay.
    bytes.insert(bytes.end(), {0x00, 0x40, 0x10});
    return bytes;
}

std::vector<uint8_t> EmptyFile() {
    return {};
}

const TBrokenCase BrokenCases[] = {
    {"counts larger than the data", CountsLargerThanData, 1, 2, 1},
    {"face indices beyond the vertices", FaceIndicesBeyondVertices, 1, 3, 2},
    {"chunk longer than its parent", ChunkLongerThanItsParent, 2, 3, 0},
    {"chunk shorter than its header", ChunkShorterThanItsHeader, 0, 0, 0},
    {"chunks before their owner", ChunksBeforeTheirOwner, 0, 0, 0},
    {"file ends inside a header", FileEndsInsideAHeader, 1, 3, 1},
    {"empty file", EmptyFile, 0, 0, 0},
};

TEST(Load3DS, BrokenFilesKeepWhatWasRead) {
    for (const TBrokenCase& c : BrokenCases) {
        SCOPED_TRACE(c.What);
        TAll3DSMesh model;
        // The steps run one by one because the version check belongs to Load3DSData and comes
        // after them; files without a valid version can so be examined without an exception.
        Read3DSChunks(c.Make(), model);
        Center3DSMeshes(model);
        Compute3DSNormals(model);
        ExpectConsistent(model);
        ASSERT_EQ(model.Meshes.size(), c.Meshes);
        EXPECT_EQ(model.Materials.size(), model.MaterialCount + 1u);
        if (c.Meshes == 0) continue;
        EXPECT_EQ(model.Meshes[0].Vertices.size(), c.Vertices);
        EXPECT_EQ(model.Meshes[0].IndexCount, 3 * c.Faces);
    }
}

TEST(Load3DS, DroppedFacesTakeTheirMaterialsWithThem) {
    TAll3DSMesh model;
    // Only the reader has run here, so it must itself drop a face's indices and its material
    // together; the later steps are not needed to make the two lists agree.
    Read3DSChunks(FaceIndicesBeyondVertices(), model);
    EXPECT_EQ(model.Meshes[0].Indices, (std::vector<uint16_t>{2, 1, 0, 0, 1, 2}));
    EXPECT_EQ(model.Meshes[0].FaceMaterials, (std::vector<uint16_t>{2, 2}));
}

// Every prefix of a file and every file with one byte changed loads into a consistent model.
TEST(Load3DS, TruncatedAndCorruptedFilesLoadWithoutCrash) {
    TMeshFixture mesh = Cube();
    mesh.Groups = {{"a", {0, 1, 2}}, {"b", {3, 4}}};
    const std::vector<uint8_t> file = Make3DS({mesh, UnitTriangle()}, {"a", "b"}, {{1, 1, 1}});
    // Starts with no bytes at all and stops one short of the whole file, so a cut falls inside
    // each header, name, count and record in turn.
    for (size_t length = 0; length < file.size(); ++length) {
        TAll3DSMesh model;
        Read3DSChunks(std::span(file).first(length), model);
        Compute3DSNormals(model);
        ExpectConsistent(model);
    }
    for (size_t at = 0; at < file.size(); ++at)
        for (uint8_t value : {0x00, 0x05, 0x7F, 0xFF}) {
            std::vector<uint8_t> corrupted = file;
            corrupted[at] = value;
            TAll3DSMesh model;
            Read3DSChunks(corrupted, model);
            Compute3DSNormals(model);
            ExpectConsistent(model);
        }
}

} // namespace
