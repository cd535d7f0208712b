// The tunnel's port mappings with their live state, a search and the add and edit entries.
import { Button, Input } from 'antd';
import { useState } from 'react';
import type { PortMapView } from '../../lib/view_models';
import { Icon } from '../../ui/Icon';
import { OnlineDot } from '../../ui/StatusDot';
import { CutText, Tip } from '../../ui/Tip';
import { mapping_matches, openable_address } from './port_mappings';

export interface ShownMapping extends PortMapView {
  /** The live state as shown. */
  shownOnline: boolean;
  /** The frpc running here serves the mapping as it was before a change: it applies at the restart. */
  waitsRestart: boolean;
}

function MappingState({ m }: { m: ShownMapping }) {
  if (m.waitsRestart) {
    return (
      <td className="td-state wait">
        <Tip title="本机运行的 frpc 仍使用修改前的配置，重启隧道后生效">
          <span>重启后生效</span>
        </Tip>
      </td>
    );
  }
  return <td className={m.shownOnline ? 'td-state on' : 'td-state'}>{m.shownOnline ? '在线' : '离线'}</td>;
}

interface Props {
  maps: ShownMapping[];
  onAdd: () => void;
  onEdit: (m: PortMapView) => void;
  /** A click on the public address: opens a web mapping's address, copies any other. */
  onAddress: (m: PortMapView) => void;
  onCopyAddress: (address: string) => void;
}

/** The whole public address over what a click on it does. */
function AddressTip({ address, opens }: { address: string; opens: boolean }) {
  return (
    <span className="td-addr-tip">
      <span className="td-addr-tip-full">{address}</span>
      {opens ? '点击打开' : '点击复制公网地址'}
    </span>
  );
}

export function PortMappingsCard({ maps, onAdd, onEdit, onAddress, onCopyAddress }: Props) {
  const [query, setQuery] = useState('');
  const rows = maps.filter((m) => mapping_matches(m, query));
  const online = maps.filter((m) => m.shownOnline).length;
  return (
    <section className="td-card td-maps" data-card="maps">
      <div className="td-card-head">
        <h3>
          端口映射
          <span className="td-count">
            {online} / {maps.length} 在线
          </span>
        </h3>
        <div className="td-card-tools">
          <Input
            allowClear
            size="small"
            className="td-search"
            prefix={<Icon name="search" size={14} />}
            placeholder="搜索名称 / 端口…"
            aria-label="搜索映射"
            value={query}
            onChange={(e) => setQuery(e.target.value)}
          />
          <Button size="small" type="primary" icon={<Icon name="plus" size={14} />} onClick={onAdd}>
            添加映射
          </Button>
        </div>
      </div>
      <table className="td-table">
        <thead>
          <tr>
            <th>名称 / 备注</th>
            <th>协议</th>
            <th>本地端口</th>
            <th>公网地址</th>
            <th>状态</th>
            <th aria-label="操作" />
          </tr>
        </thead>
        <tbody>
          {rows.map((m) => {
            const opens = openable_address(m) !== null;
            return (
              <tr key={m.id} data-map={m.id}>
                <td>
                  <div className="td-name">
                    <OnlineDot online={m.shownOnline} />
                    <CutText text={m.name || '未命名'} />
                  </div>
                </td>
                <td>
                  <span className={m.proto === 'UDP' ? 'td-proto udp' : 'td-proto'}>{m.proto}</span>
                </td>
                <td className="td-mono">{m.localPort ?? '—'}</td>
                <td>
                  <div className="td-addr-cell">
                    <Tip
                      title={m.remote === '—' ? '点击复制公网地址' : <AddressTip address={m.remote} opens={opens} />}
                      placement="topLeft"
                    >
                      <button type="button" className="td-addr" onClick={() => onAddress(m)}>
                        {m.remote}
                      </button>
                    </Tip>
                    {opens && (
                      <Tip title="复制公网地址">
                        <button
                          type="button"
                          className="td-icon-btn td-addr-copy"
                          aria-label="复制公网地址"
                          onClick={() => onCopyAddress(m.remote)}
                        >
                          <Icon name="copy" size={13} />
                        </button>
                      </Tip>
                    )}
                  </div>
                </td>
                <MappingState m={m} />
                <td className="td-act">
                  <Tip title="编辑映射">
                    <button type="button" className="td-icon-btn" aria-label="编辑映射" onClick={() => onEdit(m)}>
                      <Icon name="edit" size={15} />
                    </button>
                  </Tip>
                </td>
              </tr>
            );
          })}
        </tbody>
      </table>
      {rows.length === 0 && <div className="td-none">无匹配的端口映射</div>}
    </section>
  );
}
