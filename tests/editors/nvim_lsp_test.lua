-- Neovim's own LSP client against brevita-check --lsp: open a Markdown file, wait for its diagnostics, take a quick
-- fix, insert a first line, and see the diagnostics follow. Run: nvim --headless --clean -l this (see lsp_editors_test.py).
local bin, file = os.getenv("BREVITA_CHECK"), os.getenv("BREVITA_DOC")
local failed = false
local function fail(message)
  io.stderr:write("nvim: " .. message .. "\n")
  failed = true
  vim.cmd("cquit 1")
end
local function check(ok, message)
  if not ok then fail(message) end
  return ok
end

vim.cmd("edit " .. vim.fn.fnameescape(file))
local buf = vim.api.nvim_get_current_buf()
local id = vim.lsp.start_client({ cmd = { bin, "--lsp" }, name = "brevita", root_dir = vim.fn.fnamemodify(file, ":h") })
vim.lsp.buf_attach_client(buf, id)

local function ranuki()
  for _, d in ipairs(vim.diagnostic.get(buf)) do
    if d.code == "ra-nuki" then return d end
  end
end

-- The finding's column in bytes as Neovim converted it from the server's UTF-16 column.
local function wait_ranuki_on(line)
  local ok = vim.wait(15000, function() local d = ranuki(); return d ~= nil and d.lnum == line end, 20)
  if not check(ok, "no ra-nuki diagnostic on line " .. line .. "; have " .. vim.inspect(vim.diagnostic.get(buf))) then return end
  local d = ranuki()
  local text = vim.api.nvim_buf_get_lines(buf, line, line + 1, false)[1]
  local at = text:find("起きれる", 1, true) - 1
  check(d.col == at, ("ra-nuki at byte %d, expected %d in %q"):format(d.col, at, text))
  check(d.end_col == at + #"起きれる", ("ra-nuki ends at byte %d"):format(d.end_col))
  check(d.source == "brevita", "source " .. tostring(d.source))
  return d
end

local function apply_fix(d)
  local client = vim.lsp.get_client_by_id(id)
  -- The range as the client turns byte columns into the server's units.
  local params = vim.lsp.util.make_given_range_params({ d.lnum + 1, d.col }, { d.end_lnum + 1, d.end_col }, buf,
    client.offset_encoding)
  params.context = { diagnostics = { d.user_data.lsp } }
  local reply = client.request_sync("textDocument/codeAction", params, 10000, buf)
  if not check(reply and reply.result, "no code actions: " .. vim.inspect(reply)) then return end
  for _, action in ipairs(reply.result) do
    if action.title:find("起きられる", 1, true) then
      vim.lsp.util.apply_workspace_edit(action.edit, client.offset_encoding)
      return
    end
  end
  fail("no fix among " .. vim.inspect(reply.result))
end

local d = not failed and wait_ranuki_on(2)
-- A new first line: the finding moves down with its text.
if d and not failed then
  vim.api.nvim_buf_set_lines(buf, 0, 0, false, { "新しい一行目です。" })
  d = wait_ranuki_on(3)
end
if d and not failed then
  apply_fix(d)
  local line = vim.api.nvim_buf_get_lines(buf, 3, 4, false)[1]
  check(line == "𠮷😀の人は朝早く起きられる。", "after the fix: " .. tostring(line))
  check(vim.wait(15000, function() return ranuki() == nil end, 20), "the ra-nuki diagnostic stayed after the fix")
end
if not failed then
  vim.lsp.stop_client(id)
  vim.cmd("qall!")
end
