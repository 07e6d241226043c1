// OBJ mesh text.
#include "engine/platform/mesh_library.h"
#include "fuzz_support.h"

// The bounding radius is computed only for a mesh that parsed, so rejected text stops there.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    engine::MeshData mesh;
    std::string error;
    if (engine::parseObjMesh(fuzz_support::asText(data, size), mesh, error)) (void)engine::meshBoundingRadius(mesh);
    return 0;
}
