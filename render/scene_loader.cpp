/*
 * Reads a chunked binary scene, from a disk file or a memory block, into a tree of SceneFrame
 * nodes, and keeps each finished root under a handle for the render and update calls at the end.
 * Load and LoadFromMemory go through ReadScene to ReadSceneChunks, and ReadChunk sends each chunk
 * by type to the group, materials, node and mesh-list readers; node readers recurse through
 * ReadNodeChildren. While a load runs, nodesByName indexes the tree by name, so a node chunk whose
 * name already exists below its parent adds a matrix and mesh to that node instead of creating a
 * new one. Material numbers in the file are offset by the material manager's count taken before
 * reading. A reader that fails returns 0, which stops the load where it is, but the part read so
 * far is still finished and kept.
 */
#include "render/scene_loader.h"

#include <cmath>
#include <algorithm>
#include <cstring>
#include <functional>
#include <string_view>
#include <type_traits>
#include <utility>

#include "core/application.h"
#include "core/status.h"
#include "render/frame_kinds.h"
#include "render/index_buffer.h"
#include "render/material.h"
#include "render/mesh_sequence.h"
#include "render/scene_frame.h"
#include "render/vertex_buffer.h"

namespace {

// Smallest size of one materials-chunk entry: an empty name's count and twelve floats.
constexpr uint64_t kMaterialEntryBytes = 4 + 12 * 4;

// Reads r, g, b and a in that order, stopping at the first float that cannot be read.
bool ReadColour(FileReader& reader, gfx::ColorValue& c) {
    return reader.ReadF32(c.r) && reader.ReadF32(c.g) && reader.ReadF32(c.b) && reader.ReadF32(c.a);
}

// Rows 0 to 3, columns 0 to 2; column 3 is (0, 0, 0, 1).
bool ReadMatrix(FileReader& reader, Matrix4& m) {
    // Starting from identity is what puts (0, 0, 0, 1) in column 3, since the loop fills only
    // columns 0 to 2. A failed read leaves m partly filled.
    MatrixIdentity(&m);
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 3; ++column) {
            if (!reader.ReadF32(m.At(row, column))) return false;
        }
    }
    return true;
}

// Reads `count` values of T (floats, indices or vectors of three floats) in one read; the list
// is left empty when they cannot be read.
template <typename T>
int32_t ReadArray(FileReader& reader, uint32_t count, std::vector<T>& list) {
    // The bytes go straight into the vector's storage, which needs a trivially copyable type made
    // of 4-byte units.
    static_assert(std::is_trivially_copyable_v<T> && sizeof(T) % 4 == 0, "a list of 32-bit values");
    list.resize(count);
    // size_t{count} widens the count before the multiply. A zero count succeeds without reading
    // anything.
    if (count == 0 || reader.ReadBytes(list.data(), size_t{count} * sizeof(T))) return 1;
    list.clear();
    return 0;
}

// This range test works only if the node chunk types are numbered contiguously from the helper
// node to the path node.
bool IsNodeChunk(uint32_t type) { return type >= SceneLoader::kChunkHelperNode && type <= SceneLoader::kChunkPathNode; }

// The values are added as unsigned so that an overflow wraps instead of being undefined: base 5
// with offset -1 gives 4.
int32_t AddHandles(int32_t base, int32_t offset) {
    return static_cast<int32_t>(static_cast<uint32_t>(base) + static_cast<uint32_t>(offset));
}

// Walks only a's length, so b must be at least as long; MeshesEqual checks the sizes first.
template <typename T, typename Close>
bool ListsClose(const std::vector<T>& a, const std::vector<T>& b, Close close) {
    for (size_t i = 0; i < a.size(); ++i) {
        if (!close(a[i], b[i])) return false;
    }
    return true;
}

// The stream's remaining bytes, read in one go.
FileReader WholeStream(FILE* stream) {
    FileReader file(stream);
    return file.Child(file.Remaining());
}

}  // namespace

// ---- SceneFileStream --------------------------------------------------------------------------

SceneFileStream::SceneFileStream(FILE* stream) : reader(WholeStream(stream)), end(reader.Remaining()) {}

SceneFileStream::SceneFileStream(const void* data, size_t size) : reader(data, size), end(size) {}

// Moves forward to a chunk's end. An end behind the current position fails rather than seeking
// back. From position 100, an end of 120 skips 20 bytes.
bool SceneFileStream::SkipTo(uint64_t chunkEnd) {
    const uint64_t position = Position();
    if (chunkEnd < position) return false;
    return reader.Skip(chunkEnd - position);
}

// ---- SceneLoader ------------------------------------------------------------------------------

SceneLoader::SceneLoader() { roots.SetSorted(1); }

SceneLoader::~SceneLoader() { Clear(); }

void SceneLoader::Clear() {
    folder.clear();
    hasFolder = false;
    roots.Clear();
    loadedIds.clear();
}

// Bounds are computed and ids indexed before the root is handed to roots, whose Add gives the
// handle. A null root skips both steps and is still passed on.
int32_t SceneLoader::AddScene(std::unique_ptr<SceneFrame> root) {
    if (root) {
        root->ComputeBounds();
        IndexIds(root.get());
    }
    return roots.Add(std::move(root));
}

// Walks the subtree with an explicit stack rather than recursion, putting every node's id into
// loadedIds.
void SceneLoader::IndexIds(const SceneFrame* node) {
    std::vector<const SceneFrame*> pending{node};
    while (!pending.empty()) {
        const SceneFrame* next = pending.back();
        pending.pop_back();
        loadedIds.insert(next->GetId());
        for (int32_t i = 0; i < next->GetChildCount(); ++i) pending.push_back(next->GetChild(i));
    }
}

SceneFrame* SceneLoader::FindNodeById(int32_t id) const {
    // loadedIds rejects ids outside the loaded scenes before the search through the roots.
    if (id < 0 || !loadedIds.contains(id)) return nullptr;
    return roots.FindById(id);
}

void SceneLoader::NoteChildAdded(const SceneFrame* parent, const SceneFrame* child) {
    // A child's subtree is indexed only when it joins a node already in a loaded scene.
    if (parent != nullptr && child != nullptr && loadedIds.contains(parent->GetId())) IndexIds(child);
}

// The folder keeps the path up to and including the last backslash, so a\b\c.x gives a\b\. With no
// backslash the folder is empty.
void SceneLoader::SetFolderFromPath(const char* path) {
    const char* last = std::strrchr(path, '\\');
    hasFolder = last != nullptr;
    folder = hasFolder ? std::string(path, static_cast<size_t>(last - path) + 1) : std::string();
}

int32_t SceneLoader::Load(const char* path) {
    // Clearing first means that an early return leaves no folder from an earlier load.
    folder.clear();
    hasFolder = false;
    if (path == nullptr || !g_Application->FileExists(path)) return -1;
    auto root = std::make_unique<SceneFrame>(path);
    FILE* stream = g_Application->OpenDiskFile(path, "rb", 0);
    // The folder must be set before reading, since ReadMaterials gives GetFolder() to each new
    // material.
    SetFolderFromPath(path);
    // The material count before reading is the base: file material j becomes manager index base +
    // j, and node material numbers are offset the same way.
    const int32_t base = g_Application->GetMaterialManager().GetCount();
    // If the file cannot be opened, the empty root is still finished and added.
    if (stream != nullptr) {
        SceneFileStream file(stream);
        ReadScene(file, root.get(), base);
        g_Application->CloseFile(stream);
    }
    return FinishScene(std::move(root));
}

// Same steps as Load, but from a memory block and with no existence check.
int32_t SceneLoader::LoadFromMemory(const char* path, const void* data, size_t size) {
    folder.clear();
    hasFolder = false;
    if (path == nullptr) return -1;
    auto root = std::make_unique<SceneFrame>(path);
    SetFolderFromPath(path);
    const int32_t base = g_Application->GetMaterialManager().GetCount();
    SceneFileStream file(data, size);
    ReadScene(file, root.get(), base);
    return FinishScene(std::move(root));
}

// Children are sorted and textures bound before AddScene computes bounds and indexes ids.
int32_t SceneLoader::FinishScene(std::unique_ptr<SceneFrame> root) {
    root->SortChildren();
    root->BindMaterialTextures();
    return AddScene(std::move(root));
}

void SceneLoader::ReadScene(SceneFileStream& file, SceneFrame* root, int32_t base) {
    // loadingRoot marks which tree nodesByName covers, so FindNodeBelow uses the index only for
    // this tree. The root itself is indexed first.
    depth = 0;
    loadingRoot = root;
    nodesByName.clear();
    namedNodes = 0;
    IndexNode(root);
    ReadSceneChunks(file, root, base);
    loadingRoot = nullptr;
    // Assigning an empty vector also frees the table's storage, which clear would keep.
    nodesByName = {};
    namedNodes = 0;
}

// Uses open addressing with linear probing in a table whose size is a power of two, so hash & mask
// picks a slot. Unnamed nodes are left out, and equal names get separate slots.
void SceneLoader::IndexNode(SceneFrame* node) {
    const char* name = node->GetName();
    if (name == nullptr || name[0] == '\0') return;
    auto insert = [this](size_t hash, SceneFrame* entry) {
        const size_t mask = nodesByName.size() - 1;
        size_t i = hash & mask;
        while (nodesByName[i].node != nullptr) i = (i + 1) & mask;
        nodesByName[i] = NameSlot{hash, entry};
    };
    // At most half the slots are ever used, which also guarantees that the probe loop finds an
    // empty slot. With 32 names in 64 slots, the 33rd gives 66 > 64, and the table grows to 128
    // slots, reinserting entries by their stored hashes.
    if (2 * (namedNodes + 1) > nodesByName.size()) {
        const size_t slots = std::max<size_t>(64, 2 * nodesByName.size());
        const std::vector<NameSlot> old = std::exchange(nodesByName, std::vector<NameSlot>(slots));
        for (const NameSlot& slot : old) {
            if (slot.node != nullptr) insert(slot.hash, slot.node);
        }
    }
    insert(std::hash<std::string_view>{}(name), node);
    ++namedNodes;
}

// Returns the node of this name that is parent itself or lies below it, or null.
SceneFrame* SceneLoader::FindNodeBelow(SceneFrame* parent, const std::string& name) {
    const SceneFrame* top = parent;
    while (top->GetParent() != nullptr) top = top->GetParent();
    // Outside a load the index does not cover the tree.
    if (top != loadingRoot) return parent->FindByName(name.c_str());
    if (nodesByName.empty()) return nullptr;
    const size_t hash = std::hash<std::string_view>{}(name);
    const size_t mask = nodesByName.size() - 1;
    SceneFrame* found = nullptr;
    // Probes until an empty slot, comparing stored hashes before comparing names.
    for (size_t i = hash & mask; nodesByName[i].node != nullptr; i = (i + 1) & mask) {
        if (nodesByName[i].hash != hash) continue;
        SceneFrame* node = nodesByName[i].node;
        const char* nodeName = node->GetName();
        if (nodeName == nullptr || name != nodeName) continue;
        const SceneFrame* above = node;
        while (above != nullptr && above != parent) above = above->GetParent();
        if (above == nullptr) continue;
        // Several nodes of this name below the parent: the first in tree order is the one.
        if (found != nullptr) return parent->FindByName(name.c_str());
        found = node;
    }
    return found;
}

// The first chunk must be a count chunk; otherwise count stays 0 and nothing more is read. Then
// count top-level chunks follow, in which groups are read and other chunks skipped. Any failure
// ends the read quietly.
void SceneLoader::ReadSceneChunks(SceneFileStream& file, SceneFrame* root, int32_t base) {
    uint32_t count = 0;
    uint64_t end = 0;
    const uint32_t first = ReadChunkHeader(&file, &end);
    if (first == kChunkEnd) return;
    if (first == kChunkCount) {
        if (ReadChunk(first, &file, end, ChunkTarget{&count, nullptr, nullptr}, base) == 0) return;
    } else if (!file.SkipTo(end)) {
        return;
    }
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t type = ReadChunkHeader(&file, &end);
        if (type == kChunkEnd) return;
        if (type == kChunkGroup || type == kChunkGroupAlt) {
            if (ReadChunk(type, &file, end, ChunkTarget{nullptr, root, nullptr}, base) == 0) return;
        } else if (!file.SkipTo(end)) {
            return;
        }
    }
}

// end is measured from just after the type field, so size covers the size field and the payload. A
// type at bytes 0 to 3 with size 20 ends at byte 24. kChunkEnd also stands for a failed read.
uint32_t SceneLoader::ReadChunkHeader(SceneFileStream* file, uint64_t* end) {
    if (end != nullptr) *end = 0;
    if (file == nullptr) return kChunkEnd;
    uint32_t type = 0;
    uint32_t size = 0;
    if (!file->Reader().ReadU32(type)) return kChunkEnd;
    const uint64_t afterType = file->Position();
    if (!file->Reader().ReadU32(size)) return kChunkEnd;
    if (end != nullptr) *end = afterType + size;
    return type;
}

// Handles one chunk whose header is already read, returning 1 on success and 0 on failure. target
// says where a count, node or mesh goes, and a chunk whose target is missing fails. Unknown types
// are skipped to their end.
int32_t SceneLoader::ReadChunk(uint32_t type, SceneFileStream* file, uint64_t end, ChunkTarget target,
                               int32_t base) {
    if (file == nullptr || type == kChunkEnd) return 0;
    if (type == kChunkCount) {
        uint32_t count = 0;
        if (!file->Reader().ReadU32(count)) return 0;
        if (target.count != nullptr) *target.count = count;
        return 1;
    }
    if (type == kChunkGroup || type == kChunkGroupAlt) {
        if (target.node == nullptr) return 0;
        return ReadGroup(*file, target.node, base);
    }
    if (type == kChunkMaterials) return ReadMaterials(*file, base);
    if (IsNodeChunk(type)) {
        // depth bounds the nesting of node chunks, which recurse through ReadNodeChildren.
        if (target.node == nullptr || depth >= kMaxNodeDepth) return 0;
        ++depth;
        const int32_t result = (type == kChunkMeshNode || type == kChunkPathNode)
                                   ? ReadMeshNode(type, *file, target.node, base)
                                   : ReadPlainNode(type, *file, target.node, base);
        --depth;
        return result;
    }
    if (type >= kChunkPositions && type <= kChunkFaceNormals) {
        if (target.mesh == nullptr) return 0;
        return ReadMeshList(type, *file, target.mesh);
    }
    return file->SkipTo(end) ? 1 : 0;
}

// A group may open with a materials chunk; any other first chunk is skipped. The group's node
// children follow.
int32_t SceneLoader::ReadGroup(SceneFileStream& file, SceneFrame* root, int32_t base) {
    uint64_t end = 0;
    const uint32_t first = ReadChunkHeader(&file, &end);
    if (first == kChunkEnd) return 0;
    if (first == kChunkMaterials) {
        if (ReadChunk(first, &file, end, ChunkTarget{}, base) == 0) return 0;
    } else if (!file.SkipTo(end)) {
        return 0;
    }
    return ReadNodeChildren(file, root, base);
}

// A count of chunks follows. Node chunks become children of parent, other chunks are skipped, and
// the first failure returns 0 up the chain.
int32_t SceneLoader::ReadNodeChildren(SceneFileStream& file, SceneFrame* parent, int32_t base) {
    uint32_t count = 0;
    if (!file.Reader().ReadU32(count)) return 0;
    for (uint32_t i = 0; i < count; ++i) {
        uint64_t end = 0;
        const uint32_t type = ReadChunkHeader(&file, &end);
        if (type == kChunkEnd) return 0;
        if (IsNodeChunk(type)) {
            if (ReadChunk(type, &file, end, ChunkTarget{nullptr, parent, nullptr}, base) == 0) return 0;
        } else if (!file.SkipTo(end)) {
            return 0;
        }
    }
    return 1;
}

int32_t SceneLoader::ReadMaterials(SceneFileStream& file, int32_t base) {
    FileReader& reader = file.Reader();
    uint32_t count = 0;
    if (!reader.ReadU32(count)) return 0;
    // Every entry takes at least its name count and twelve floats.
    if (uint64_t{count} * kMaterialEntryBytes > file.Remaining()) return 0;
    MaterialManager& materials = g_Application->GetMaterialManager();
    const gfx::Material& fallback = g_Application->GetDefaultMaterial();
    for (uint32_t j = 0; j < count; ++j) {
        std::string name;
        // Fields not stored in the file come from the default material.
        gfx::Material values = fallback;
        if (!reader.ReadCountedString(name) || !ReadColour(reader, values.ambient) ||
            !ReadColour(reader, values.diffuse) || !ReadColour(reader, values.specular)) {
            return 0;
        }
        const int64_t index = int64_t{base} + j;
        // Adds entries until index base + j exists. An entry already there is reused with its
        // existing name and only gets the keyframe.
        while (materials.GetCount() <= index) {
            materials.Add(name.empty() ? nullptr : name.c_str(), GetFolder());
        }
        // Any positive specular channel sets power to 1; otherwise the default's power stays.
        // Emissive always comes from the default.
        if (values.specular.r > 0.0f || values.specular.g > 0.0f || values.specular.b > 0.0f) values.power = 1.0f;
        values.emissive = fallback.emissive;
        materials.GetMaterial(static_cast<int32_t>(index))->AddKeyframe(values);
    }
    return 1;
}

int32_t SceneLoader::ReadMeshList(uint32_t type, SceneFileStream& file, Mesh* mesh) {
    FileReader& reader = file.Reader();
    uint32_t count = 0;
    if (!reader.ReadU32(count)) return 0;
    // Types 20, 22 and 26 hold three-float vectors, and the others hold 4-byte values. The size
    // check against the remaining bytes comes before any resize.
    const bool vectors = type == 20 || type == 22 || type == 26;
    if (uint64_t{count} * (vectors ? 12u : 4u) > file.Remaining()) return 0;
    switch (type) {
        case 20: return ReadArray(reader, count, mesh->Positions());
        case 21: return ReadArray(reader, count, mesh->TexCoords());
        case 22: return ReadArray(reader, count, mesh->Normals());
        case 23: return ReadArray(reader, count, mesh->Indices());
        case 24: return ReadArray(reader, count, mesh->TexVertCoords());
        case 25: return ReadArray(reader, count, mesh->TexIndices());
        // Type 26 and any other type reach this branch.
        default: return ReadArray(reader, count, mesh->FaceNormals());
    }
}

// Reads one mesh node chunk: a name, a matrix, optional given bounds, a kind, a material and an
// optional mesh, then the children. A name already found below parent reuses that node, so each
// chunk of it adds one matrix and at most one mesh as a further frame.
int32_t SceneLoader::ReadMeshNode(uint32_t type, SceneFileStream& file, SceneFrame* parent, int32_t base) {
    FileReader& reader = file.Reader();
    std::string name;
    if (!reader.ReadCountedString(name) || name.empty()) return 0;
    SceneFrame* node = FindNodeBelow(parent, name);
    if (node == nullptr) {
        std::unique_ptr<SceneFrame> created;
        if (type == kChunkPathNode) {
            created = std::make_unique<PathFrame>(name.c_str());
        } else {
            created = std::make_unique<SceneFrame>(name.c_str());
        }
        // The tree takes the node only when AddChild succeeds; otherwise created still owns it and
        // frees it.
        if (parent->AddChild(created.get()) < 0) return 0;
        node = created.release();
        IndexNode(node);
    }

    Matrix4 local;
    if (!ReadMatrix(reader, local)) return 0;
    // One matrix is added per chunk, so repeated chunks of a node build its frames in file order.
    node->Matrices().Add(&local);

    int32_t kind = 0;
    if (!reader.ReadI32(kind)) return 0;
    // A negative kind flags four bound floats, which go to AddBounds, followed by the real kind.
    if (kind < 0) {
        float bounds[4] = {};
        for (float& value : bounds) {
            if (!reader.ReadF32(value)) return 0;
        }
        node->AddBounds(bounds[0], bounds[1], bounds[2], bounds[3]);
        if (!reader.ReadI32(kind)) return 0;
    }
    int32_t material = 0;
    uint32_t hasMesh = 0;
    uint32_t complete = 0;
    if (!reader.ReadI32(material) || !reader.ReadU32(hasMesh) || !reader.ReadU32(complete)) return 0;

    if (hasMesh != 0) {
        MeshSequence& meshes = node->Meshes();
        // previous is the node's last mesh before this one, the candidate for buffer sharing.
        const Mesh* previous = meshes.GetCount() > 0 ? meshes.GetAtIndex(meshes.GetCount() - 1) : nullptr;
        std::unique_ptr<Mesh> created;
        if (type == kChunkPathNode) {
            created = std::make_unique<PathMesh>();
        } else {
            created = std::make_unique<Mesh>();
        }
        Mesh* mesh = created.get();
        meshes.Add(std::move(created));
        // Seven sub-chunks are expected in list order, kChunkPositions + k. A chunk of another
        // type in slot k is skipped, leaving that list empty.
        for (uint32_t k = 0; k < 7; ++k) {
            uint64_t end = 0;
            const uint32_t subType = ReadChunkHeader(&file, &end);
            if (subType == kChunkEnd) return 0;
            if (subType == kChunkPositions + k) {
                if (ReadChunk(subType, &file, end, ChunkTarget{nullptr, nullptr, mesh}, base) == 0) return 0;
            } else if (!file.SkipTo(end)) {
                return 0;
            }
        }
        if (complete != 0) mesh->CompleteVertexData();
        // A mesh equal to the previous frame's mesh reuses its buffer handles instead of creating
        // new buffers.
        if (MeshesEqual(mesh, previous) != 0) {
            mesh->ShareBuffers(previous->GetVertexBufferHandle(), previous->GetIndexBufferHandle());
        } else {
            mesh->CreateVertexBuffer();
            mesh->CreateIndexBuffer();
            // A negative handle after creation is replaced by one from CreateSceneBuffer.
            if (mesh->GetIndexBufferHandle() < 0) {
                mesh->SetIndexBufferHandle(g_Application->GetIndexBufferPool().CreateSceneBuffer(0, 1, 1, -1, nullptr));
            }
            if (mesh->GetVertexBufferHandle() < 0) {
                mesh->SetVertexBufferHandle(
                    g_Application->GetVertexBufferManager().CreateSceneBuffer(0, 0, 1, -1, nullptr));
            }
        }
    }

    // kind and material are set on each chunk, so a reused node keeps the last chunk's values.
    node->SetPrimitiveKind(kind);
    node->SetMaterial(AddHandles(base, material));
    // "[C]" takes precedence, so a name with both tags only gets the C flag.
    if (name.find("[C]") != std::string::npos) {
        node->SetCFlag(1);
    } else if (name.find("[NM]") != std::string::npos) {
        node->SetNmFlag(1);
    }
    return ReadNodeChildren(file, node, base);
}

// Reads a non-mesh node: a name, a matrix and, for key chunks, one or two three-float keys, then
// the children. Existing names are reused as in ReadMeshNode.
int32_t SceneLoader::ReadPlainNode(uint32_t type, SceneFileStream& file, SceneFrame* parent, int32_t base) {
    FileReader& reader = file.Reader();
    std::string name;
    if (!reader.ReadCountedString(name) || name.empty()) return 0;
    SceneFrame* node = FindNodeBelow(parent, name);
    if (node == nullptr) {
        std::unique_ptr<SceneFrame> created;
        // Camera, helper and dual-key chunks get their own classes; every other node type becomes
        // a VectorTrackFrame.
        switch (type) {
            case kChunkCameraNode: created = std::make_unique<CameraFrame>(name.c_str()); break;
            case kChunkHelperNode: created = std::make_unique<HelperFrame>(name.c_str()); break;
            case kChunkDualKeyNode: created = std::make_unique<DualVectorTrackFrame>(name.c_str()); break;
            default: created = std::make_unique<VectorTrackFrame>(name.c_str()); break;
        }
        if (parent->AddChild(created.get()) < 0) return 0;
        node = created.release();
        IndexNode(node);
    }
    Matrix4 local;
    if (!ReadMatrix(reader, local)) return 0;
    node->Matrices().Add(&local);

    if (type == kChunkKeyNode || type == kChunkDualKeyNode) {
        auto key = std::make_unique<FrameKey>();
        if (!reader.ReadF32(key->x) || !reader.ReadF32(key->y) || !reader.ReadF32(key->z)) return 0;
        // Keys are always read to keep the stream in step, but they are stored only when the
        // node's type matches the cast below; otherwise they are freed at the end of this block.
        const int32_t kind = node->GetType();
        if (kind == SceneFrame::kVectorTrack || kind == SceneFrame::kDualVectorTrack) {
            static_cast<VectorTrackFrame*>(node)->Keys().Add(std::move(key));
        }
        if (type == kChunkDualKeyNode) {
            auto second = std::make_unique<FrameKey>();
            if (!reader.ReadF32(second->x) || !reader.ReadF32(second->y) || !reader.ReadF32(second->z)) return 0;
            if (kind == SceneFrame::kDualVectorTrack) {
                static_cast<DualVectorTrackFrame*>(node)->SecondKeys().Add(std::move(second));
            }
        }
    }
    return ReadNodeChildren(file, node, base);
}

// Returns 1 when all seven lists match in size and content: vectors within 0.001 in distance,
// texture floats within 0.00001 and indices exactly. A null mesh gives 0, so a node's first mesh
// never shares buffers.
int32_t SceneLoader::MeshesEqual(const Mesh* a, const Mesh* b) {
    if (a == nullptr || b == nullptr) return 0;
    if (a->Positions().size() != b->Positions().size() || a->Normals().size() != b->Normals().size() ||
        a->TexCoords().size() != b->TexCoords().size() || a->Indices().size() != b->Indices().size() ||
        a->FaceNormals().size() != b->FaceNormals().size() ||
        a->TexVertCoords().size() != b->TexVertCoords().size() ||
        a->TexIndices().size() != b->TexIndices().size()) {
        return 0;
    }
    auto near = [](const Vector3& p, const Vector3& q) { return !((p - q).Length() > 0.001f); };
    auto close = [](float p, float q) { return !(std::fabs(p - q) > 0.00001f); };
    auto same = [](uint32_t p, uint32_t q) { return p == q; };
    if (!ListsClose(a->Positions(), b->Positions(), near) || !ListsClose(a->Normals(), b->Normals(), near) ||
        !ListsClose(a->FaceNormals(), b->FaceNormals(), near)) {
        return 0;
    }
    if (!ListsClose(a->TexCoords(), b->TexCoords(), close) ||
        !ListsClose(a->TexVertCoords(), b->TexVertCoords(), close)) {
        return 0;
    }
    if (!ListsClose(a->Indices(), b->Indices(), same) || !ListsClose(a->TexIndices(), b->TexIndices(), same)) {
        return 0;
    }
    return 1;
}

// ---- Rendering through the roots --------------------------------------------------------------

int32_t SceneLoader::RenderSceneFaded(int32_t handle, int32_t reserved, gfx::Device* device, const Matrix4* parent,
                                      float factor, int32_t pass, int32_t twoSided) {
    // Renders as at time 0.
    return RenderSceneAtTimeFaded(handle, 0.0f, reserved, device, parent, factor, pass, twoSided);
}

// Renders as at time 0.
int32_t SceneLoader::RenderScene(int32_t handle, int32_t reserved, gfx::Device* device, const Matrix4* parent,
                                 int32_t pass, int32_t twoSided) {
    return RenderSceneAtTime(handle, 0.0f, reserved, device, parent, pass, twoSided);
}

int32_t SceneLoader::RenderSceneAtTimeFaded(int32_t handle, float t, int32_t reserved, gfx::Device* device,
                                            const Matrix4* parent, float factor, int32_t pass, int32_t twoSided) {
    // An unknown handle gives kStatusFail; otherwise the call is passed to the root.
    SceneFrame* root = GetScene(handle);
    if (root == nullptr) return kStatusFail;
    return root->RenderAtTimeFaded(t, reserved, device, parent, factor, pass, twoSided);
}

int32_t SceneLoader::RenderSceneAtIndexFaded(int32_t handle, int32_t index, int32_t reserved, gfx::Device* device,
                                             const Matrix4* parent, float factor, int32_t pass, int32_t twoSided) {
    SceneFrame* root = GetScene(handle);
    if (root == nullptr) return kStatusFail;
    return root->RenderAtIndexFaded(index, reserved, device, parent, factor, pass, twoSided);
}

int32_t SceneLoader::RenderSceneAtTime(int32_t handle, float t, int32_t reserved, gfx::Device* device,
                                       const Matrix4* parent, int32_t pass, int32_t twoSided) {
    SceneFrame* root = GetScene(handle);
    if (root == nullptr) return kStatusFail;
    return root->RenderAtTime(t, reserved, device, parent, pass, twoSided);
}

int32_t SceneLoader::RenderSceneAtIndex(int32_t handle, int32_t index, int32_t reserved, gfx::Device* device,
                                        const Matrix4* parent, int32_t pass, int32_t twoSided) {
    SceneFrame* root = GetScene(handle);
    if (root == nullptr) return kStatusFail;
    return root->RenderAtIndex(index, reserved, device, parent, pass, twoSided);
}

// Updates as at time 0.
int32_t SceneLoader::UpdateScene(int32_t handle, int32_t a, int32_t b, const Matrix4* parent) {
    return UpdateSceneAtTime(handle, 0.0f, a, b, parent);
}

int32_t SceneLoader::UpdateSceneAtTime(int32_t handle, float t, int32_t a, int32_t b, const Matrix4* parent) {
    SceneFrame* root = GetScene(handle);
    if (root == nullptr) return kStatusFail;
    // The root updates its subtree's transforms for time t.
    return root->UpdateTransformsAtTime(t, a, b, parent);
}

int32_t SceneLoader::UpdateSceneAtIndex(int32_t handle, int32_t index, int32_t a, int32_t b, const Matrix4* parent) {
    SceneFrame* root = GetScene(handle);
    if (root == nullptr) return kStatusFail;
    return root->UpdateTransformsAtIndex(index, a, b, parent);
}
