// Takes a loaded document down whole, for live reloading: the textures its
// texture payloads made are released (texture nodes do not own them), then
// every node of the document is destroyed (DestroyDocument).
#pragma once

class Document;

// No effect for nullptr. Graphics must still be up when the document holds
// textures, meshes or built passes.
void UnloadDocument(Document* document);
