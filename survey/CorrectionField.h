// A correction field: a smooth displacement of positions in the unit's frame (feet, after the
// CAVE axes, before the transmitter frame), fitted from a survey and applied by the
// correction calibration library to every pose: corrected = p + displacement(p).
//
// Two kinds:
//  - Polynomial: the unit's distortion d(t) as a polynomial of the true position t: the unit
//    measures m = t + d(t), and the correction finds t again (Newton's method), so the
//    displacement is t - m. Each component of d is a polynomial of total degree order (2 to
//    4) in the position normalised to the box, u = (t - centre) / half-size, so that u runs
//    from -1 to 1 across the box. Its terms are the monomials u_x^i u_y^j u_z^k with
//    i + j + k <= order, in the order of polynomialExponents(). A distortion that grows
//    smoothly with the true position is a polynomial there, while its inverse is not.
//  - Grid: displacements of the measured position at the nodes of a regular grid spanning
//    the box (nodes[0] x nodes[1] x nodes[2], x fastest), interpolated trilinearly (order 1).
// Outside the box the field holds the value at the nearest point of the box: no fit is
// trusted beyond the points it was made from.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace survey {

enum class CorrectionKind {
    Polynomial,
    Grid,
};

constexpr int kMinPolynomialOrder = 2;
constexpr int kMaxPolynomialOrder = 4;
constexpr int kMinGridNodes = 2;   // per axis
constexpr int kMaxGridNodes = 64;  // per axis

// The number of terms of a polynomial of three variables of total degree order (10, 20, 35
// for 2, 3, 4).
int polynomialTermCount(int order);

constexpr int kMaxPolynomialTerms = 35;  // polynomialTermCount(kMaxPolynomialOrder)
using PolynomialExponents = std::array<std::array<int, 3>, kMaxPolynomialTerms>;

// The exponents (i, j, k) of term t, t from 0: degree 0 first, then by falling i, then by
// falling j (1; x, y, z; x^2, xy, xz, y^2, yz, z^2; ...). Terms of a lower order are the first
// polynomialTermCount(order) of the list. A constant table: reading it allocates nothing.
const PolynomialExponents& polynomialExponents();

struct CorrectionField {
    CorrectionKind kind = CorrectionKind::Polynomial;
    int order = kMinPolynomialOrder;  // Polynomial: 2 to 4; Grid: 1
    double lowFeet[3] = {0, 0, 0};    // the box, unit frame: lowFeet[k] < highFeet[k]
    double highFeet[3] = {1, 1, 1};

    // Polynomial: three coefficients (x, y, z distortion, feet) a term, term t at 3t.
    std::vector<double> coefficients;
    // Grid: nodes per axis, and three displacements (feet) a node, node (a, b, c) at
    // 3 * (a + nodes[0] * (b + nodes[1] * c)).
    int nodes[3] = {0, 0, 0};
    std::vector<double> displacements;

    // The displacement at position (feet, unit frame); 0 for a position that is not finite.
    // Allocates nothing; the field must be well formed (a fit's or a read file's is).
    void displacementAt(const double position[3], double displacement[3]) const;
    // Polynomial: the distortion at a true position (clamped to the box) and its Jacobian
    // by the position, row-major (jacobian[3i + j] = d distortion_i / d position_j; 0 along
    // an axis where the box clamps). Allocates nothing.
    void distortionAt(const double position[3], double distortion[3], double jacobian[9]) const;
    // Polynomial: the values of the first polynomialTermCount(order) terms at position
    // (clamped to the box, finite), into terms. The displacement is their sum weighted by
    // the coefficients.
    void polynomialTermsAt(const double position[3], double terms[kMaxPolynomialTerms]) const;
    // position += displacementAt(position).
    void correct(double position[3]) const;

private:
    // Polynomial: the displacement t - measured of the true position t whose distortion
    // gives measured.
    void undoDistortion(const double measured[3], double displacement[3]) const;
};

}  // namespace survey
