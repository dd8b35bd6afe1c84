#pragma once
// Camera-facing placements of the effects' unit quads, from the application camera.

#include "core/matrix.h"
#include "core/vector3.h"

// The inverse of the look-at view from `at` to the eye, with the up vector taken across the
// camera's right axis: a quad at `at` facing the eye.
Matrix4 MakeFullBillboard(const Vector3& at);

// A quad at `at` turned about the vertical axis toward the eye (`billboard`), and `tilt`, the
// rotation about x that leans it toward the eye by tiltFactor times the elevation angle. The
// world matrix of a quad is then local x tilt x billboard.
void MakeUprightBillboard(const Vector3& at, float tiltFactor, Matrix4* tilt, Matrix4* billboard);

// a x b in row-vector order (a applies first).
Matrix4 ComposeMatrices(const Matrix4& a, const Matrix4& b);
