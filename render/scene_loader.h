#pragma once
// The application's owner of loaded ".3D" scenes, and the reader of the format.
//
// A ".3D" file is a sequence of chunks (u32 type, u32 size counting itself, payload): a count
// chunk, then one group chunk per animation frame, each repeating the materials and the node
// tree; a node met again by name takes the group's matrix and mesh as its next frame. A chunk
// that is read is consumed field by field and reading goes on right after its last field; its
// size only serves to skip chunk types that have no reader. No read passes the end of the file.
// A scene is addressed by its handle, the index of its root in load order (-1 none).

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/file_reader.h"
#include "render/frame_list.h"

class Mesh;
class SceneFrame;

// The bytes of a ".3D" file with the reading position in the file.
class SceneFileStream {
public:
    // The stream's bytes from its position to the end of its data as the file layer sees it,
    // read at once.
    explicit SceneFileStream(FILE* stream);
    SceneFileStream(const void* data, size_t size);

    FileReader& Reader() { return reader; }
    // File offset of the next byte read.
    uint64_t Position() const { return end - reader.Remaining(); }
    uint64_t Remaining() const { return reader.Remaining(); }
    // Moves forward to the chunk end; false for an end behind the position or past the data.
    bool SkipTo(uint64_t chunkEnd);

private:
    FileReader reader;
    uint64_t end = 0;  // file offset behind the reader's last byte
};

class SceneLoader {
public:
    // Chunk types.
    static constexpr uint32_t kChunkCount = 0;
    static constexpr uint32_t kChunkGroup = 1;
    static constexpr uint32_t kChunkGroupAlt = 2;
    static constexpr uint32_t kChunkMaterials = 4;
    static constexpr uint32_t kChunkHelperNode = 10;
    static constexpr uint32_t kChunkMeshNode = 11;
    static constexpr uint32_t kChunkKeyNode = 12;
    static constexpr uint32_t kChunkDualKeyNode = 13;
    static constexpr uint32_t kChunkCameraNode = 14;
    static constexpr uint32_t kChunkPathNode = 15;
    static constexpr uint32_t kChunkPositions = 20;
    static constexpr uint32_t kChunkFaceNormals = 26;
    static constexpr uint32_t kChunkEnd = 255;
    // Deepest node nesting a file may use.
    static constexpr int32_t kMaxNodeDepth = 64;

    // What a chunk is read into: the count (may be null) for type 0, the parent node for groups
    // and nodes, the mesh for the mesh lists.
    struct ChunkTarget {
        uint32_t* count = nullptr;
        SceneFrame* node = nullptr;
        Mesh* mesh = nullptr;
    };

    SceneLoader();
    virtual ~SceneLoader();
    SceneLoader(const SceneLoader&) = delete;
    SceneLoader& operator=(const SceneLoader&) = delete;

    // Loads the file (through the file layer) as a new scene: -1 when it does not exist;
    // otherwise the handle of a scene holding everything that could be read.
    virtual int32_t Load(const char* path);
    // The same from bytes in memory; the root is named `path`.
    int32_t LoadFromMemory(const char* path, const void* data, size_t size);

    // Render and update a scene through its root; 0x80004005 for a handle out of range.
    virtual int32_t RenderSceneFaded(int32_t handle, int32_t reserved, gfx::Device* device, const Matrix4* parent,
                                     float factor, int32_t pass, int32_t twoSided);
    virtual int32_t RenderScene(int32_t handle, int32_t reserved, gfx::Device* device, const Matrix4* parent,
                                int32_t pass, int32_t twoSided);
    virtual int32_t RenderSceneAtTimeFaded(int32_t handle, float t, int32_t reserved, gfx::Device* device,
                                           const Matrix4* parent, float factor, int32_t pass, int32_t twoSided);
    virtual int32_t RenderSceneAtIndexFaded(int32_t handle, int32_t index, int32_t reserved, gfx::Device* device,
                                            const Matrix4* parent, float factor, int32_t pass, int32_t twoSided);
    virtual int32_t RenderSceneAtTime(int32_t handle, float t, int32_t reserved, gfx::Device* device,
                                      const Matrix4* parent, int32_t pass, int32_t twoSided);
    virtual int32_t RenderSceneAtIndex(int32_t handle, int32_t index, int32_t reserved, gfx::Device* device,
                                       const Matrix4* parent, int32_t pass, int32_t twoSided);
    virtual int32_t UpdateScene(int32_t handle, int32_t a, int32_t b, const Matrix4* parent);
    virtual int32_t UpdateSceneAtTime(int32_t handle, float t, int32_t a, int32_t b, const Matrix4* parent);
    virtual int32_t UpdateSceneAtIndex(int32_t handle, int32_t index, int32_t a, int32_t b, const Matrix4* parent);

    // Deletes every scene and forgets the folder.
    void Clear();
    int32_t InitDeviceObjects() { return roots.InitDeviceObjects(); }
    int32_t InvalidateDeviceObjects() { return roots.InvalidateDeviceObjects(); }
    int32_t RestoreDeviceObjects() { return roots.RestoreDeviceObjects(); }

    // Computes the root's bounds and keeps it; returns its handle.
    int32_t AddScene(std::unique_ptr<SceneFrame> root);
    SceneFrame* GetScene(int32_t handle) const { return roots.GetAt(handle); }
    int32_t GetCount() const { return roots.GetCount(); }
    // Handle of the scene loaded under exactly this path (the latest of equal ones), -1 when none.
    int32_t FindSceneByName(const char* path) const { return roots.FindIndexByName(path); }
    // Through the index of the loaded scenes' ids: the scenes are walked only for an id in it.
    SceneFrame* FindNodeById(int32_t id) const;
    // Tells the index that `child` was attached to `parent`: a subtree joining a loaded scene
    // joins the index.
    void NoteChildAdded(const SceneFrame* parent, const SceneFrame* child);
    SceneFrame* FindNodeByName(const char* name) const { return roots.FindByName(name); }
    SceneFrame* FindNodeByNamePart(const char* text) const { return roots.FindByNamePart(text); }
    // Folder of the last file loaded, with its final backslash; null when its path had none.
    const char* GetFolder() const { return hasFolder ? folder.c_str() : nullptr; }

    // 1 when the two meshes hold the same geometry (positions, normals and face normals within
    // 0.001, texture coordinates within 0.00001, equal indices).
    static int32_t MeshesEqual(const Mesh* a, const Mesh* b);

    // The next chunk's type, and its end in `end`; 255 when no header can be read.
    static uint32_t ReadChunkHeader(SceneFileStream* file, uint64_t* end);
    // 1 when the chunk was read or skipped, 0 when it failed. A chunk that is read leaves `file`
    // right after its last field, wherever `end` lies; a chunk without a reader is skipped to `end`.
    int32_t ReadChunk(uint32_t type, SceneFileStream* file, uint64_t end, ChunkTarget target, int32_t base);

private:
    // Reads the chunks of a file into the root (count chunk, then the groups).
    void ReadScene(SceneFileStream& file, SceneFrame* root, int32_t base);
    void ReadSceneChunks(SceneFileStream& file, SceneFrame* root, int32_t base);
    // Records a node of the scene being loaded under its name.
    void IndexNode(SceneFrame* node);
    // The node of this name at or below the parent, as parent->FindByName finds it.
    SceneFrame* FindNodeBelow(SceneFrame* parent, const std::string& name);
    int32_t FinishScene(std::unique_ptr<SceneFrame> root);
    void SetFolderFromPath(const char* path);
    int32_t ReadGroup(SceneFileStream& file, SceneFrame* root, int32_t base);
    int32_t ReadMaterials(SceneFileStream& file, int32_t base);
    int32_t ReadNodeChildren(SceneFileStream& file, SceneFrame* parent, int32_t base);
    int32_t ReadMeshNode(uint32_t type, SceneFileStream& file, SceneFrame* parent, int32_t base);
    int32_t ReadPlainNode(uint32_t type, SceneFileStream& file, SceneFrame* parent, int32_t base);
    int32_t ReadMeshList(uint32_t type, SceneFileStream& file, Mesh* mesh);

    // Adds the ids of the node and its subtree to the index.
    void IndexIds(const SceneFrame* node);

    std::string folder;
    bool hasFolder = false;
    FrameList roots;
    // The id of every node of the loaded scenes (also of nodes deleted since: ids are never
    // given twice, so such an id matches no other node).
    std::unordered_set<int32_t> loadedIds;
    int32_t depth = 0;
    // While a scene loads: its root, and its named nodes in an open-addressing table keyed by the
    // hash of the name the node holds (a name may be in it several times); half full at most.
    struct NameSlot {
        size_t hash = 0;
        SceneFrame* node = nullptr;  // null for a free slot
    };
    SceneFrame* loadingRoot = nullptr;
    std::vector<NameSlot> nodesByName;
    size_t namedNodes = 0;
};
