// The page script read as a program rather than as text: its constant tables are found by name in
// the syntax tree and their literal parts evaluated from it, so the tests that check the tables
// hold whatever the script's layout (indentation, line breaks, quotes, where a table stands).
const fs = require('fs');
const path = require('path');
const acorn = require('acorn');
const walk = require('acorn-walk');

const SCRIPT_FILE = path.join(__dirname, '../../web/app.js');

let cached = null;

/** The page script's text and its syntax tree, read and parsed once per worker. */
function pageScript() {
  if (!cached) {
    const text = fs.readFileSync(SCRIPT_FILE, 'utf8');
    const ast = acorn.parse(text, { ecmaVersion: 'latest', sourceType: 'script', locations: true });
    cached = { text, ast };
  }
  return cached;
}

/** "line:column" of a node in the page script, for the messages below. */
function where(node) {
  return node.loc ? `web/app.js:${node.loc.start.line}:${node.loc.start.column + 1}` : 'web/app.js';
}

/**
 * The value node of the page script's `const NAME = ...`, wherever it stands in the tree. Where
 * more than one constant has that name, the one nearest the top of the program is the table (a
 * function's local of the same name is not); two at that depth are an error, as is none.
 */
function constantNode(name, ast = pageScript().ast) {
  const found = [];
  walk.ancestor(ast, {
    VariableDeclarator(node, state, ancestors) {
      const declaration = ancestors[ancestors.length - 2];
      if (declaration.kind === 'const' && node.id.type === 'Identifier' && node.id.name === name && node.init) {
        found.push({ node: node.init, depth: ancestors.length });
      }
    },
  });
  if (!found.length) throw new Error(`the page script has no \`const ${name} = ...\``);
  const top = Math.min(...found.map((f) => f.depth));
  const outer = found.filter((f) => f.depth === top);
  if (outer.length > 1) {
    throw new Error(`the page script has ${outer.length} \`const ${name}\` at one depth: ${outer.map((f) => where(f.node)).join(', ')}`);
  }
  return outer[0].node;
}

/**
 * The value of an expression made only of literals: strings, numbers, booleans and null, template
 * literals without substitutions, `+` of such values, and array and object literals of them.
 * Anything else (a name, a call, a spread) cannot be known without running the script: an error.
 */
function constantValue(node) {
  switch (node.type) {
    case 'Literal':
      if (node.regex) break;
      return node.value;
    case 'TemplateLiteral':
      if (node.expressions.length) break;
      return node.quasis.map((q) => q.value.cooked).join('');
    case 'BinaryExpression':
      if (node.operator !== '+') break;
      return constantValue(node.left) + constantValue(node.right);
    case 'ArrayExpression':
      return node.elements.map((e) => {
        if (e === null || e.type === 'SpreadElement') throw new Error(`${where(node)}: an array with a hole or a spread`);
        return constantValue(e);
      });
    case 'ObjectExpression': {
      const out = {};
      for (const [key, value] of entries(node)) {
        Object.defineProperty(out, key, { value: constantValue(value), enumerable: true, writable: true, configurable: true });
      }
      return out;
    }
    default:
  }
  throw new Error(`${where(node)}: ${node.type} is not a literal value`);
}

/** The name of an object literal's member: a name, a quoted name, or a computed literal. */
function keyOf(property) {
  if (property.type !== 'Property') throw new Error(`${where(property)}: ${property.type} in an object literal that should be plain`);
  if (!property.computed && property.key.type === 'Identifier') return property.key.name;
  return String(constantValue(property.key));
}

/** An object literal's members as [name, value node] pairs, in order. */
function entries(node) {
  if (node.type !== 'ObjectExpression') throw new Error(`${where(node)}: ${node.type} where an object literal was expected`);
  return node.properties.map((p) => [keyOf(p), p.value]);
}

/** The literal values an argument can take: both branches of `a ? b : c`; none when made at run time. */
function literalsOf(node) {
  if (node.type === 'ConditionalExpression') return [...literalsOf(node.consequent), ...literalsOf(node.alternate)];
  try {
    return [constantValue(node)];
  } catch (e) {
    return [];
  }
}

/**
 * The literal arguments at position `at` (the first by default) of the calls of the function
 * named `name`, in the order written. An argument made at run time (a name, a member, a call) is
 * left out: it cannot be known here.
 */
function literalArguments(name, at = 0, ast = pageScript().ast) {
  const out = [];
  walk.simple(ast, {
    CallExpression(node) {
      if (node.callee.type === 'Identifier' && node.callee.name === name && node.arguments.length > at) {
        out.push(...literalsOf(node.arguments[at]));
      }
    },
  });
  return out;
}

/** The names of the members read from the constant `name` as `name.member`. */
function membersRead(name, ast = pageScript().ast) {
  const out = [];
  walk.simple(ast, {
    MemberExpression(node) {
      if (node.object.type === 'Identifier' && node.object.name === name && !node.computed) out.push(node.property.name);
    },
  });
  return out;
}

/**
 * Every string literal and template text of the page script outside the constants named in
 * `outside`, with where it stands.
 */
function textsOutside(outside, ast = pageScript().ast) {
  const skip = outside.map((name) => constantNode(name, ast));
  const out = [];
  walk.fullAncestor(ast, (node, state, ancestors) => {
    if (ancestors.some((a) => skip.includes(a))) return;
    if (node.type === 'Literal' && typeof node.value === 'string') out.push({ text: node.value, at: where(node) });
    if (node.type === 'TemplateElement') out.push({ text: node.value.cooked, at: where(node) });
  });
  return out;
}

module.exports = { pageScript, constantNode, constantValue, entries, literalArguments, membersRead, textsOutside };
